#pragma once
// Trimming a command's output text (platform/utf8.h makes it valid first).
#include <string>
#include <string_view>

namespace glyphary {

// `text` without Unicode white space at either end.
std::string trim_white_space(std::string_view text);

}  // namespace glyphary
