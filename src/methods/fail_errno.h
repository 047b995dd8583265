#pragma once
// Failed system calls reported the one way the page sees them (platform/os_error.h).
#include "native/json.h"
#include "platform/os_error.h"

namespace glyphary {

// fail(os_error_text(errno)) for the errno of the call that just failed.
Reply fail_errno();

}  // namespace glyphary
