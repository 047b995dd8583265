#include "native/args.h"
#include "update/update_package.h"

#include <algorithm>
#include <cctype>

#include "update/service_address.h"

namespace glyphary {
namespace {

bool is_sha256_text(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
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
  const Json& size = member_arg(package, "size");
  if (!size.is_number_unsigned() || size.get<std::uint64_t>() == 0) return false;
  const Json& parts = member_arg(package, "parts");
  return !parts.is_number_unsigned() || parts.get<std::uint64_t>() == 1;
}

}  // namespace glyphary
