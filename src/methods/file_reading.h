#pragma once
// `read` (a byte range as base64) and `readText` (a whole file as text, or null).
#include <cstdint>
#include <string>

#include "native/json.h"

namespace glyphary {

// Runs on: blocking pool. Reads up to `length` bytes from `offset`; fails with the system's text.
Reply read_range(const std::string& path, std::uint64_t offset, std::uint64_t length);

// Runs on: blocking pool. The whole file when it is valid UTF-8; otherwise null.
Json read_text(const std::string& path);

// Standard base64 (RFC 4648, "=" padding, no line breaks).
std::string base64_encode(const unsigned char* bytes, std::size_t size);

}  // namespace glyphary
