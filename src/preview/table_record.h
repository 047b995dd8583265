#pragma once
// One record of a face's table directory.
#include <cstdint>

namespace glyphary {

struct TableRecord {
  std::uint32_t tag = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // as recorded; reads are clamped to the file
};

}  // namespace glyphary
