#pragma once
// Texts for failed operating-system calls.
#include <string>

namespace glyphary {

// The system's description of an error number, e.g. "No such file or directory".
std::string system_error_description(int error_number);

// The description followed by " (os error N)", the form failures are reported in.
std::string os_error_text(int error_number);

}  // namespace glyphary
