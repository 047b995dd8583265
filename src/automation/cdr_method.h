#pragma once
#include "native/context.h"
#include "native/json.h"

namespace glyphary {

// The native method `cdr`: hands {action, payload} to the CorelDRAW operations when the current
// target is CorelDRAW. Runs on: blocking pool.
Reply run_cdr_method(NativeContext& context, const Json& a);

}  // namespace glyphary
