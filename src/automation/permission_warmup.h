#pragma once
#include <string>

#include "native/context.h"

namespace glyphary {

// Starts the one-pass warm-up thread for the application named by `bundle` (waits 800 ms).
void start_permission_warmup(NativeContext& context, const std::string& bundle);

}  // namespace glyphary
