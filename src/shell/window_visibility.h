#pragma once
// Showing and hiding window `main`. While it is hidden the application leaves the task bar and
// lives on through its tray icon, its global shortcut and its background threads.
#include "shell/window_host.h"

namespace glyphary {

// Main thread. Task-bar presence first, then show, un-minimise and focus; activates the
// application 120 ms later from a thread of its own (the window manager may not yet have mapped it).
void show_main_window(WindowHost& host);

// Main thread. Hides the window, then leaves the task bar.
void hide_main_window(WindowHost& host);

// Main thread (posted by the global shortcut). Hides only a window that is visible, not minimised
// and focused; otherwise brings it forward. A failed visibility or focus query counts for showing.
void toggle_main_window(WindowHost& host);

// Main thread. Gives window `main` the keyboard focus.
void focus_main_window(WindowHost& host);

}  // namespace glyphary
