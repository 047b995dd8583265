#include "platform/os_error.h"

#include <string.h>

namespace glyphary {

std::string system_error_description(int error_number) {
  char buffer[256];
  // The GNU strerror_r returns the text, which need not be in `buffer`.
  return ::strerror_r(error_number, buffer, sizeof buffer);
}

std::string os_error_text(int error_number) {
  return system_error_description(error_number) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace glyphary
