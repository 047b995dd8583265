#include "shell/window_events.h"

namespace glyphary {

bool on_window_event(Shell&, WindowEvent) { return false; }

void on_run_event(Shell&, RunEvent) {}

}  // namespace glyphary
