#pragma once
#include <string>

#include "native/context.h"

namespace glyphary {

class AutomationProbe;
class Clock;

// One pass, after a reset brought the program back: 800 ms later the application is probed
// without a prompt and, unless it is allowed, sent one real scripting event (`osascript` asks it to
// count its documents), which makes the system ask the user again. Whatever `osascript` says is
// ignored. Runs on: the warm-up thread.
void permission_warmup(AutomationProbe& probe, Clock& clock, const std::string& bundle);

// Starts `permission_warmup` for `bundle` on a detached thread of its own. The context's probe
// and clock must live for the process, as the program's services do.
void start_permission_warmup(NativeContext& context, const std::string& bundle);

}  // namespace glyphary
