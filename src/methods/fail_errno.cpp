/*
 * Turns the current errno into a failed Reply, so call it first.
 */
#include "methods/fail_errno.h"

#include <cerrno>

namespace glyphary {

Reply fail_errno() { return fail(os_error_text(errno)); }

}  // namespace glyphary
