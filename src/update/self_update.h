#pragma once
#include "native/context.h"
#include "native/json.h"

namespace glyphary {

// Installs the pending update and relaunches. Runs on: blocking pool.
Reply self_update(NativeContext& context);

}  // namespace glyphary
