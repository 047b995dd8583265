#pragma once
// The current design application (the target) and the watcher that follows the frontmost one.
#include <string>

#include "native/context.h"

namespace glyphary {

// Makes the first running design application whose bundle identifier equals `bundle` exactly the
// current target; leaves the target alone when none matches.
void adopt_target_with_bundle(NativeContext& context, const std::string& bundle);

// Starts the watcher thread (detached, every 400 ms).
void start_target_watcher(NativeContext& context);

}  // namespace glyphary
