#pragma once
// What the tray's menu items and its icon do.
#include <string>

#include "shell/window_host.h"

namespace glyphary {

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class State { Up, Down };
  Kind kind = Kind::Click;
  Button button = Button::Left;
  State state = State::Up;
};

// Main thread. "show" brings the window back; "quit" ends the program whatever
// close-to-background says; other ids are not the tray's.
void on_tray_menu_event(WindowHost& host, const std::string& id);

// Main thread. Releasing the left button over the icon shows the window; nothing else does anything.
void on_tray_icon_event(WindowHost& host, const TrayIconEvent& event);

}  // namespace glyphary
