#pragma once
// Failed system calls reported the one way the page sees them: the system's text for the error
// number, then " (os error N)", never the path.
#include <string>

#include "native/json.h"

namespace glyphary {

std::string os_error_text(int error_number);

// fail(os_error_text(errno)) for the errno of the call that just failed.
Reply fail_errno();

}  // namespace glyphary
