#pragma once
// What edge docking needs of the desktop: one reading of window `main` and the monitors per tick,
// the pointer when the window is at an edge, moves, the always-on-top state, the `dock` event, a clock and a sleep. The
// GTK layer implements it; the tests play it on paper with a clock of their own.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "native/json.h"

namespace glyphary {

// A rectangle in physical pixels.
struct DockRect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct DockMonitor {
  DockRect geometry;
  DockRect workarea;
};

// The window and what surrounds it, as one tick looks at them. A query that failed is empty.
struct DockReading {
  std::optional<bool> visible, minimized, maximized, fullscreen, focused;
  std::optional<double> scale;  // physical pixels per point
  std::optional<DockRect> frame;  // outer position and size, physical pixels
  std::optional<DockMonitor> monitor;  // the monitor the window is on
  std::optional<std::vector<DockMonitor>> monitors;  // every monitor present
};

struct DockPointer {
  double x = 0, y = 0;
};

class DockWindow {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  virtual ~DockWindow() = default;

  // Window `main` and what surrounds it; nothing when the window is missing.
  virtual std::optional<DockReading> read() = 0;
  // The pointer in points; nothing when it cannot be read. Asked only when the window is at an
  // edge: a free window's tick needs no round trip to the display.
  virtual std::optional<DockPointer> pointer() = 0;
  // Moves window `main` to (x, y) in physical pixels; a failure is ignored.
  virtual void move(std::int32_t x, std::int32_t y) = 0;
  // Brings the window's always-on-top state in line with the docking and pin flags.
  virtual void apply_on_top() = 0;
  // Sends the application event "quillon-native" with `payload` to the page; failures dropped.
  virtual void emit(const Json& payload) = 0;
  virtual Instant now() = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace glyphary
