#pragma once
// A start that a silent session bus cannot hold. A bus daemon that is stopped or wedged still
// takes connections (the kernel completes them from its backlog) and never answers; GTK's
// accessibility bridge, the web view's accessibility and GTK's file-transfer portal each wait for
// it without a limit before the window shows.

namespace glyphary {

// When the session bus does not answer within a second, the start goes on without it: the
// accessibility bridge stays off and the bus reads as disabled, for this process and for what it
// starts, which would wait on it the same way. Says so in one line on standard error. A bus that
// answers, or none at all, changes nothing. Call first in main, before other threads start.
void start_apart_from_a_silent_bus();

}  // namespace glyphary
