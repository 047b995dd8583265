#pragma once
// Percent-decoding as the program's URIs carry text: a file's path in a path or a query, a form
// value in a query. One reading of "%XY", so the schemes and the queries they hand on agree.
#include <optional>
#include <string>
#include <string_view>

namespace glyphary {

// "%XY" (two hex digits, either case) as the byte it names, every other character as it is;
// nothing when a "%" lacks its two digits, so a broken escape never names some other file. The
// bytes may hold anything, a zero byte included: the caller judges what they name.
std::optional<std::string> percent_decoded(std::string_view text);

// application/x-www-form-urlencoded as the page's URLSearchParams reads it: "+" is a space,
// "%XY" a byte, and a "%" without its two digits stays as written.
std::string form_decoded(std::string_view text);

}  // namespace glyphary
