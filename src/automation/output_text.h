#pragma once
// Turning a command's output bytes into the text a reply carries.
#include <string>
#include <string_view>

namespace glyphary {

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// `text` without Unicode white space at either end.
std::string trim_white_space(std::string_view text);

}  // namespace glyphary
