#pragma once
// Edge docking: window `main` dragged against the left or right edge of its monitor's work area
// snaps to it, stays on top, and slides into the edge when the mouse leaves it, leaving a 6-point
// strip; the mouse at the strip (or focus coming back) slides it out again. One thread polls every
// 60 ms (edge_dock_thread.h) and reports every change to the page with the `dock` event.
#include <chrono>
#include <cstdint>
#include <optional>

#include "shell/dock_window.h"

namespace glyphary {

enum class DockPhase { Free, Docked, Hidden };
enum class DockSide { Left, Right };

// The docking thread's state machine; `tick` runs one 60 ms round, sleep included.
class EdgeDock {
 public:
  explicit EdgeDock(DockWindow& window);
  void tick();
  DockPhase phase() const { return m_phase; }

 private:
  using Instant = DockWindow::Instant;
  struct Point {
    std::int32_t x, y;
    bool operator==(const Point&) const = default;
  };

  void release();
  void hold_on_top();
  void slide(double x0, double y0, double x1, double y1);

  DockWindow& m_window;
  DockPhase m_phase = DockPhase::Free;
  DockSide m_side = DockSide::Left;
  std::optional<DockSide> m_last_reported;
  double m_restore_x = 0, m_restore_y = 0;
  double m_saved_ax = 0, m_saved_aw = 0;
  Point m_last_seen;
  Instant m_moved_at;
  std::optional<Instant> m_hide_since;
  std::optional<Instant> m_reveal_since;
  bool m_last_focused = false;
};

// Moves the window from (x0, y0) to (x1, y1) in nine ease-out steps 15 ms apart, blocking the
// calling thread for the whole slide (about 120 ms).
void slide_window(DockWindow& window, double x0, double y0, double x1, double y1);

// A coordinate as the window takes it: rounded half away from zero, saturated, NaN as 0.
std::int32_t dock_pixel(double value);

// Sends {"event": "dock", "data": {side, hidden}}; side code 0 "l", 1 "r", 2 "t", other null.
void emit_dock_state(DockWindow& window, int side_code, bool hidden);

}  // namespace glyphary
