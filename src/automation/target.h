#pragma once
// The current design application (the target) as the native methods and the setup routine use it.
#include <optional>
#include <string>

#include "automation/target_app.h"
#include "native/context.h"
#include "native/json.h"

namespace glyphary {

// A copy of the current target after the liveness check, or nothing. Runs on: any thread.
std::optional<TargetApp> current_target(NativeContext& context);

// The native method `target`: {current: record or null, running: [record, ...]}; never fails.
// Runs on: blocking pool.
Json target_reply(NativeContext& context);

// Makes the first running design application whose bundle identifier equals `bundle` exactly the
// current target; leaves the target alone when none matches. Runs on: main thread (setup).
void adopt_target_with_bundle(NativeContext& context, const std::string& bundle);

// Starts the watcher thread: detached, one pass every 400 ms, no stop signal.
void start_target_watcher(NativeContext& context);

}  // namespace glyphary
