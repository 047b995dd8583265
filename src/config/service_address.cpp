/*
 * Turns environment settings and build defaults into checked base addresses. Settings are read
 * again on each call, and an address is returned only if it starts with a lower-case http or https
 * scheme.
 */
#include "config/service_address.h"

#include <cstdlib>

#include "config/website_address.h"

namespace glyphary {
namespace {

std::string without_trailing_slashes(std::string address) {
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

std::string configured_service_address() {
  const char* address = std::getenv("GLYPHARY_SERVICE_URL");
  if (address && *address) return without_trailing_slashes(address);
  return without_trailing_slashes(GLYPHARY_SERVICE_URL);
}

}  // namespace

std::optional<std::string> service_base_address() {
  std::string address = configured_service_address();
  if (!address.starts_with("https://") && !address.starts_with("http://")) return std::nullopt;
  return address;
}

bool service_address_is_overridden() {
  // Both sides are trimmed, so a default repeated with an extra "/" is no override.
  return configured_service_address() != without_trailing_slashes(GLYPHARY_SERVICE_URL);
}

std::optional<std::string> website_prefix() {
  std::string address = website_address();
  if (!address.starts_with("https://") && !address.starts_with("http://")) return std::nullopt;
  if (!address.ends_with('/')) address.push_back('/');
  return address;
}

}  // namespace glyphary
