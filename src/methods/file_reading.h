#pragma once
// `read` (byte ranges of a file) and `readText` (a whole file as text, or null).
#include <cstdint>
#include <string>
#include <vector>

#include "native/bytes_reply.h"  // bytes_as_base64, base64_encode for the answers
#include "native/json.h"

namespace glyphary {

struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Runs on: blocking pool. Up to `length` bytes from `offset`, as one byte value (a JSON binary);
// fails with the system's text.
Reply read_range(const std::string& path, std::uint64_t offset, std::uint64_t length);

// Runs on: blocking pool. Several ranges of one file, opened once: a list of byte values in the
// order asked, each as `read_range` would answer it. Too many ranges, or more bytes in all than one
// answer may carry, are refused before anything is read.
Reply read_ranges(const std::string& path, const std::vector<ByteRange>& ranges);

// The most ranges one `read` takes.
inline constexpr std::size_t kMaxRanges = 4096;

// Runs on: blocking pool. The whole file when it is valid UTF-8; otherwise null.
Json read_text(const std::string& path);

}  // namespace glyphary
