/*
 * Chooses the website address on each call, the environment before the build default.
 */
#include "config/website_address.h"

#include <cstdlib>

namespace glyphary {

std::string website_address() {
  const char* address = std::getenv("GLYPHARY_WEBSITE_URL");
  if (address && *address) return address;
  return GLYPHARY_WEBSITE_URL;
}

}  // namespace glyphary
