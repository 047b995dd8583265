#pragma once
// Argument readers shared by every method: a member counts only when it has the expected JSON type.
#include <optional>
#include <string>
#include <vector>

#include "native/json.h"

namespace glyphary {

// a[key] when `a` is an object and the member is a string; otherwise "".
std::string string_arg(const Json& a, const char* key);

// a[key] when `a` is an object and the member is a JSON boolean; otherwise nothing.
std::optional<bool> bool_arg(const Json& a, const char* key);

// The string elements of an array, in order; other elements are skipped; [] for a non-array.
std::vector<std::string> string_list_arg(const Json& value);

// a[key] when `a` is an object and holds it; otherwise a null value.
const Json& member_arg(const Json& a, const char* key);

}  // namespace glyphary
