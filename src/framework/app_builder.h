#pragma once
// What `main` registers with the framework before the application is built.
#include <functional>
#include <string>

#include "native/bytes_answer.h"
#include "native/json.h"
#include "native/shell.h"
#include "shell/window_host.h"

namespace glyphary {

struct AppBuilder {
  // Takes one page invocation; false means the command is not handled (the framework refuses it).
  std::function<bool(const std::string& command, Json payload, Done done)> invoke_handler;
  // Runs once on the main thread after the event loop has started; an error ends the program.
  std::function<std::expected<void, std::string>()> setup;
  // Returns true to prevent the event's default action (a close request hides instead).
  std::function<bool(WindowEvent)> window_event_handler;
  // Answers the page's bytes path off the main thread; unset, the path is not served.
  BytesHandler bytes_handler;
  // The theme stored by the page: the window is built in it, so its first frame is the page's
  // background before the page paints.
  ThemeChoice theme = ThemeChoice::System;
  // The desktop's own colour scheme asks for dark: with the theme following the system, GTK and
  // the page follow it as they follow GTK's own prefer-dark setting.
  bool desktop_prefers_dark = false;
};

}  // namespace glyphary
