/*
 * Judges an offered package from its JSON alone: address, checksum text, size and part count are
 * tested in turn, and the first failure refuses it.
 */
#include "native/args.h"
#include "update/update_package.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "config/service_address.h"

namespace glyphary {
namespace {

bool is_sha256_text(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  // The lambda takes unsigned char because std::isxdigit is undefined for negative char values.
  // Upper and lower case digits both pass.
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// A JSON number written as an unsigned integer. Parsed text gives those as unsigned numbers;
// a non-negative signed integer is the same number built in code.
std::optional<std::uint64_t> unsigned_integer(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // The sign is tested before the conversion, since -1 read as uint64_t would become a huge size.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

}  // namespace

bool is_allowed_package_url(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& url = value.get_ref<const std::string&>();
  if (url.starts_with("https://")) return true;
  return url.starts_with("http://") && service_address_is_overridden();
}

bool package_qualifies(const Json& package) {
  if (!package.is_object()) return false;
  if (!is_allowed_package_url(member_arg(package, "url"))) return false;
  if (!is_sha256_text(member_arg(package, "sha256"))) return false;
  std::optional<std::uint64_t> size = unsigned_integer(member_arg(package, "size"));
  if (!size || *size == 0) return false;
  std::optional<std::uint64_t> parts = unsigned_integer(member_arg(package, "parts"));
  // A `parts` that is a text yields no number and passes, while the numbers 0 and 2 are refused.
  return !parts || *parts == 1;
}

}  // namespace glyphary
