#pragma once
// Parsing what arrives from outside (a page message, a driver line) with its nesting bounded.
// Parsing itself is iterative, but copying, printing and comparing a value recurse once per level:
// a message nested a hundred thousand levels deep would overflow the stack there.
#include <cstddef>
#include <string_view>

#include "native/json.h"

namespace glyphary {

// The deepest nesting of arrays and objects a message may hold, its envelope included. No method
// takes more than a handful of levels.
inline constexpr int kMaxJsonDepth = 64;

// `text` as JSON; a discarded value (is_discarded) when it is not JSON or nests deeper than
// kMaxJsonDepth, so nothing deeper is ever built.
Json parse_bounded_json(std::string_view text);

}  // namespace glyphary
