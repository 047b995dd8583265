#include "methods/os_error.h"

#include <cerrno>
#include <cstring>

namespace glyphary {

std::string os_error_text(int error_number) {
  char buffer[256];
  // The GNU form returns the text, which may or may not live in the buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

Reply fail_errno() { return fail(os_error_text(errno)); }

}  // namespace glyphary
