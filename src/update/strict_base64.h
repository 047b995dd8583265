#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace glyphary {

// Decodes standard base64 (RFC 4648 alphabet, "=" padding) only in its canonical form: a length
// that is a multiple of four, padding exactly where needed, zero unused bits in the last
// character, nothing outside the alphabet (no white space). Anything else gives nothing.
std::optional<std::string> decode_base64_strict(std::string_view text);

}  // namespace glyphary
