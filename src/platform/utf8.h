#pragma once
// UTF-8 as the program checks, reads and writes it: every text that reaches the page, a preview
// or a signed answer is judged by the one rule here, and UTF-16 is read and written through it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace glyphary {

// True when `bytes` is well-formed UTF-8 (NUL bytes allowed, no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD (a path's bytes as text for the
// page, a command's output).
std::string lossy_utf8(std::string_view bytes);

// The code point that starts at byte `at` of valid UTF-8 `text`; `at` moves past it, never
// beyond the end.
char32_t next_code_point(std::string_view text, std::size_t& at);

// `c` appended to `out` in UTF-8.
void append_utf8(std::string& out, char32_t c);

// The bytes as UTF-16, each byte that starts no well-formed sequence replaced by U+FFFD, as
// `lossy_utf8` replaces it; a zero byte stays a character (what synthetic key presses type).
std::u16string utf8_to_utf16(std::string_view bytes);

// UTF-16 code units as UTF-8, each surrogate without its other half replaced by U+FFFD, so the
// text is well formed whatever the units were (a name record of a damaged font).
std::string utf16_to_utf8(std::u16string_view units);

// Bytes of a text in the character code `charset` (an iconv name, e.g. "GB18030") as UTF-8; nothing
// when they are not a whole, valid text in that code or the system cannot convert from it.
std::optional<std::string> utf8_from_charset(std::string_view bytes, const char* charset);

}  // namespace glyphary
