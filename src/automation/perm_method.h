#pragma once
#include "native/context.h"
#include "native/json.h"

namespace glyphary {

// The native method `perm` {action}. Runs on: blocking pool.
Reply run_perm_method(NativeContext& context, const Json& a);

}  // namespace glyphary
