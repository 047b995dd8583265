#pragma once
#include <cstring>
#include <string>

namespace glyphary {

// The system's text for an error number, as every failed system call is reported:
// "No such file or directory (os error 2)".
inline std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace glyphary
