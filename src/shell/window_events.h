#pragma once
// The framework hooks that decide what closing the window, the quit key and the reopen request do.
#include <string>

#include "framework/app_builder.h"
#include "shell/window_host.h"

namespace glyphary {

// Main thread, every window event. True when the close is prevented: while close-to-background
// is on and no quit is under way, a close request only hides the window.
bool on_window_event(WindowHost& host, WindowEvent event);

// Main thread. The reopen request shows the window; every other run event is the framework's.
void on_run_event(WindowHost& host, RunEvent event);

// Main thread, every menu event of the application. Acts on "quit-key" only: hides like a close
// request would, or quits.
void on_app_menu_event(WindowHost& host, const std::string& id);

}  // namespace glyphary
