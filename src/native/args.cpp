/*
 * Reads call arguments leniently: a missing key or wrong type gives an empty result instead of an
 * exception.
 */
#include "native/args.h"

namespace glyphary {

const Json& member_arg(const Json& a, const char* key) {
  // Static because a reference is returned; a local null would dangle. A found member refers into
  // `a` and lives no longer than it.
  static const Json null_value;
  if (!a.is_object()) return null_value;
  auto it = a.find(key);
  return it == a.end() ? null_value : *it;
}

std::string string_arg(const Json& a, const char* key) {
  const Json& v = member_arg(a, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

std::optional<bool> bool_arg(const Json& a, const char* key) {
  const Json& v = member_arg(a, key);
  if (!v.is_boolean()) return std::nullopt;
  return v.get<bool>();
}

std::vector<std::string> string_list_arg(const Json& value) {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  for (const Json& item : value)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

}  // namespace glyphary
