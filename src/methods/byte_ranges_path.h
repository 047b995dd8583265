#pragma once
// The bytes path: the byte ranges of one file as bytes, for a page that parses fonts off its main
// thread. "p=<percent-encoded path>&r=<offset>-<length>,<offset>-<length>,..." answers what `read`
// with {path, ranges} reads, scoped and limited exactly as that, in a body of
//   u32 count, count x u32 part length, then the parts one after the other (big-endian)
// so the page reads each part's bytes without any text encoding. A refusal answers the text `read`
// would fail with; a query naming "p" or "r" twice is refused as invalid.
// The page asks this path only for small reads (a few KiB) and `read` for larger ones: a query
// asking more than kMaxBytesPathRead in all is refused before anything is read, as `read` refuses
// an answer too large, in the same words with this path's own limit.
#include <cstdint>
#include <string_view>

#include "native/bytes_answer.h"

namespace glyphary {

// The most bytes one query may ask for, over all its ranges. WebKit keeps its own copies of an
// answer beyond what the read budget counts, so answers here stay small.
inline constexpr std::uint64_t kMaxBytesPathRead = std::uint64_t(1) << 20;
inline constexpr const char* kBytesPathTooMuch = "要读取的内容太大（一次最多 1 MB），已拒绝。";

// Runs on: any thread that may block (reads the file).
BytesAnswer answer_byte_ranges(std::string_view query);

}  // namespace glyphary
