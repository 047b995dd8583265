#pragma once
// One face of a font file as the catalogue names it, and where the preview finds it in the file.
#include <cstdint>
#include <string>
#include <vector>

namespace glyphary {

struct NamedFace {
  std::string ps;
  unsigned index = 0;                // the face's index in the file (0 unless a collection)
  std::vector<std::int32_t> coords;  // a named instance's design coordinates (16.16); empty: static
  bool listed = true;                // false: a variable face's own name, found but not listed
};

}  // namespace glyphary
