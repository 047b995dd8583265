#pragma once
// The framework hooks that decide what closing the window, the quit key and the reopen request do.
#include <functional>
#include <string>

#include "shell/window_host.h"

namespace glyphary {

// Where a window closed to the background goes. Hidden, it comes back only through a tray icon (or
// the shortcut, or a second start); with no tray host to show that icon it is minimised instead, so
// it stays in reach on the task bar. Empty members count as a tray host being there.
struct BackgroundPlace {
  std::function<bool()> tray_host_present;
  std::function<void()> minimize_main_window;
};

// Main thread, every window event. True when the close is prevented: while close-to-background
// is on and no quit is under way, a close request only sends the window to the background.
bool on_window_event(WindowHost& host, WindowEvent event, const BackgroundPlace& place = {});

// Main thread. The reopen request shows the window; every other run event is the framework's.
void on_run_event(WindowHost& host, RunEvent event);

// Main thread, every menu event of the application. Acts on "quit-key" only: sends the window to
// the background like a close request would, or quits.
void on_app_menu_event(WindowHost& host, const std::string& id, const BackgroundPlace& place = {});

}  // namespace glyphary
