#pragma once
// This process's own connection to the X server, shared by the accessibility, input and activation
// backends: which application is in front, which one owns a point on the screen, XTest input and
// activation requests to the window manager. Opened on first use from DISPLAY; without a display
// (or under Wayland alone) every query answers "none" and nothing is sent.
//
// Runs on: any thread; one mutex serialises the connection, which nobody else uses.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

typedef struct _XDisplay Display;

namespace glyphary {

class X11Session {
 public:
  X11Session() = default;
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  // An X display is reachable and offers the XTest extension.
  bool has_xtest();
  // The AT-SPI bus address the session published on the root window (`AT_SPI_BUS`), if any.
  std::optional<std::string> accessibility_bus_address();
  // The process of the active window (`_NET_ACTIVE_WINDOW`'s `_NET_WM_PID`), absent when unknown.
  std::optional<std::int32_t> frontmost_pid();
  // Asks the window manager to activate the top-level window of `pid`; false when it has none.
  bool activate(std::int32_t pid);
  // The process of the topmost viewable window at root coordinates (x, y), by stacking order.
  std::optional<std::int32_t> pid_at(int x, int y);

  // XTest: a key by its keysym, with Control held around it when `control`.
  bool key(unsigned long keysym, bool down, bool control);
  // XTest: moves the pointer to (x, y) and presses or releases the left button there.
  bool button(int x, int y, bool down);
  std::optional<std::pair<int, int>> pointer();
  void warp(int x, int y);

 private:
  // Opens the display on first use; null when there is none. Call with m_mutex held.
  Display* display();
  std::optional<std::int32_t> window_pid(unsigned long window);
  std::optional<std::int32_t> pid_below(unsigned long window, int depth);

  std::mutex m_mutex;
  Display* m_display = nullptr;
  bool m_tried = false;
  bool m_xtest = false;
};

}  // namespace glyphary
