#pragma once
#include <cstdint>

#include "native/context.h"
#include "native/json.h"

namespace glyphary {

// The permission state of a probe status: "ok", "ask", "denied", "norun" or "error".
const char* perm_state_of(std::int32_t status);

// The native method `perm` {action}: "settings" opens the permission pane and answers true;
// "reset" clears the Automation decisions and restarts the program (the process ends 300 ms after
// the reply) or, for CorelDRAW, asks for Accessibility; anything else reports the state. Runs on:
// blocking pool (waits for the pane opener and `tccutil`).
Reply run_perm_method(NativeContext& context, const Json& a);

}  // namespace glyphary
