#pragma once
// `read` (byte ranges of one file or of several) and `readText` (a whole file as text, or null).
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "native/bytes_reply.h"  // bytes_as_base64, base64_encode for the answers
#include "native/json.h"

namespace glyphary {

struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Every read shares the process's read budget (methods/read_budget.h): a call waits for room, and
// one that alone would exceed the budget is refused in the program's words before anything is read.

// Runs on: blocking pool. Up to `length` bytes from `offset`, as one byte value (a JSON binary);
// fails with the system's text.
Reply read_range(const std::string& path, std::uint64_t offset, std::uint64_t length);

// Runs on: blocking pool. Several ranges of one file, opened once: a list of byte values in the
// order asked, each as `read_range` would answer it. Too many ranges, or more bytes in all than one
// answer may carry, are refused before anything is read.
Reply read_ranges(const std::string& path, const std::vector<ByteRange>& ranges);

// The bytes of each range, and the share of the read budget they hold until `share` is dropped.
struct RangesRead {
  std::vector<Json::binary_t> parts;
  std::shared_ptr<void> share;
};

// Runs on: any thread that may block. What `read_ranges` reads, with the same checks, limits and
// error texts, for a caller that hands the bytes on in a form of its own.
std::expected<RangesRead, std::string> read_ranges_held(const std::string& path, const std::vector<ByteRange>& ranges);

struct FileRanges {
  std::string path;
  std::vector<ByteRange> ranges;
};

// Runs on: blocking pool. The ranges of several files in one answer: one list of byte values,
// each file's ranges in the order asked, file after file. Every file is opened and every limit
// checked before any byte is read; a file that cannot be read fails the whole answer with its
// error text, so a caller that must tell which asks again for the files one by one.
Reply read_files(const std::vector<FileRanges>& files);

// The most ranges one `read` takes, over all its files.
inline constexpr std::size_t kMaxRanges = 4096;
// The most files one `read` takes: each is held open until the answer is read.
inline constexpr std::size_t kMaxFiles = 64;

// Runs on: blocking pool. The whole file when it is valid UTF-8; otherwise null. A file over
// 64 MiB is refused with an error before anything is read.
Reply read_text(const std::string& path);

}  // namespace glyphary
