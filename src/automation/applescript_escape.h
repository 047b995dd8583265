#pragma once
#include <string>
#include <string_view>

namespace glyphary {

// `text` fit to stand between double quotes in AppleScript: every backslash doubled, then a
// backslash before every double quote. Nothing else changes (line breaks stay inside the literal).
std::string applescript_escape(std::string_view text);

}  // namespace glyphary
