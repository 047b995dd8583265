#pragma once
// Runs a piece of work on the main thread and blocks the calling worker until it has answered.
#include <functional>

#include "native/json.h"

namespace glyphary {

class Shell;

// The work's answer; the framework's text when it cannot be posted; "receiving on a closed
// channel" when the main thread drops it without answering (the event loop ended).
Reply call_on_main(Shell& shell, std::function<Reply()> work);

}  // namespace glyphary
