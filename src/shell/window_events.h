#pragma once
// The window's close and the run loop's events.
#include "framework/app_builder.h"

namespace glyphary {

class Shell;

// Main thread. True when the event's default action is prevented (the close only hides).
bool on_window_event(Shell& shell, WindowEvent event);

// Main thread.
void on_run_event(Shell& shell, RunEvent event);

}  // namespace glyphary
