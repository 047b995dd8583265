#include "shell/edge_dock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "native/flags.h"

namespace glyphary {
namespace {

using namespace std::chrono_literals;

constexpr auto kTick = 60ms;
constexpr auto kSettle = 350ms;
constexpr auto kRevealDelay = 120ms;
constexpr auto kHideDelayFocused = 1200ms;
constexpr auto kHideDelay = 450ms;
constexpr auto kSlideStepPause = 15ms;
constexpr int kSlideSteps = 9;
constexpr double kSnap = 8;         // x scale
constexpr double kNeighbourProbe = 20;  // not scaled
constexpr double kGrabMargin = 12;  // x scale
constexpr double kStrip = 6;        // x scale
constexpr double kRevealZone = 2;   // x scale
constexpr int kNoSide = 255;

int side_code(DockSide side) { return side == DockSide::Left ? 0 : 1; }

bool contains(const DockRect& r, double x, double y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

bool meets(const DockRect& a, const DockRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Another monitor than the window's own holds the point; an unknown monitor list holds nothing.
// The window's own monitor does not count: its work area may stop short of its edge (a panel
// along it), and the probe then lands on the panel, not on a neighbour.
bool neighbour_at(const DockReading& reading, double x, double y) {
  if (!reading.monitors || contains(reading.monitor->geometry, x, y)) return false;
  return std::ranges::any_of(*reading.monitors, [&](const DockMonitor& m) { return contains(m.geometry, x, y); });
}

double gap(double a0, double a1, double b0, double b1) {
  if (a1 < b0) return b0 - a1;
  if (b1 < a0) return a0 - b1;
  return 0;
}

// Where a window of size (w, h) aimed at (x, y) lands when that spot lies on no present monitor
// (the monitor it was hidden on has gone): the work area of the monitor nearest `from`, at the
// same side. Otherwise the aim stays.
struct Aim {
  double x, y;
};
Aim keep_on_screen(const DockReading& reading, Aim aim, const DockRect& from, std::optional<DockSide> side) {
  if (!reading.monitors || reading.monitors->empty()) return aim;
  const DockRect target{aim.x, aim.y, from.width, from.height};
  for (const DockMonitor& m : *reading.monitors)
    if (meets(target, m.geometry)) return aim;
  const DockMonitor* nearest = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (const DockMonitor& m : *reading.monitors) {
    const DockRect& g = m.geometry;
    double dx = gap(from.x, from.x + from.width, g.x, g.x + g.width);
    double dy = gap(from.y, from.y + from.height, g.y, g.y + g.height);
    double d = dx * dx + dy * dy;
    if (d < best) best = d, nearest = &m;
  }
  if (!nearest) return aim;
  const DockRect& wa = nearest->workarea;
  auto clamp = [](double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); };
  Aim out;
  if (side == DockSide::Left)
    out.x = wa.x;
  else if (side == DockSide::Right)
    out.x = wa.x + wa.width - from.width;
  else
    out.x = clamp(aim.x, wa.x, wa.x + wa.width - from.width);
  out.y = clamp(aim.y, wa.y, wa.y + wa.height - from.height);
  return out;
}

}  // namespace

std::int32_t dock_pixel(double value) {
  if (std::isnan(value)) return 0;
  double r = std::round(value);
  if (r <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

void slide_window(DockWindow& window, double x0, double y0, double x1, double y1) {
  for (int k = 1; k <= kSlideSteps; ++k) {
    if (k == kSlideSteps) {
      // Exactly on the target, whatever rounding the steps before it met.
      window.move(dock_pixel(x1), dock_pixel(y1));
      break;
    }
    double t = 1.0 - double(k) / kSlideSteps;
    double e = 1.0 - t * t * t;
    window.move(dock_pixel(x0 + (x1 - x0) * e), dock_pixel(y0 + (y1 - y0) * e));
    window.sleep(kSlideStepPause);
  }
}

void emit_dock_state(DockWindow& window, int side_code, bool hidden) {
  Json side = side_code == 0 ? Json("l") : side_code == 1 ? Json("r") : side_code == 2 ? Json("t") : Json();
  try {
    window.emit(Json{{"event", "dock"}, {"data", {{"side", side}, {"hidden", hidden}}}});
  } catch (...) {
    // A lost report is not retried; the next transition sends the state afresh.
  }
}

EdgeDock::EdgeDock(DockWindow& window)
    : m_window(window),
      m_last_seen{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()},
      m_moved_at(window.now() - 5s) {}

void EdgeDock::slide(double x0, double y0, double x1, double y1) { slide_window(m_window, x0, y0, x1, y1); }

void EdgeDock::hold_on_top() {
  if (!DOCKED_ON_TOP.exchange(true)) m_window.apply_on_top();
}

// Leaves the edge: the user's own pin decides the on-top state again.
void EdgeDock::release() {
  if (DOCKED_ON_TOP.exchange(false)) m_window.apply_on_top();
  emit_dock_state(m_window, kNoSide, false);
}

void EdgeDock::tick() {
  m_window.sleep(kTick);
  std::optional<DockReading> reading = m_window.read();
  if (!reading) return;
  const bool enabled = DOCK_ENABLED.load();
  const bool dockable = enabled && !reading->minimized.value_or(false) && !reading->maximized.value_or(false) &&
                        !reading->fullscreen.value_or(false) && reading->visible.value_or(true);
  double s = reading->scale.value_or(1.0);
  if (!(s > 0) || !std::isfinite(s)) s = 1.0;
  if (!reading->frame) return;
  // The pointer is read only where this tick may act on it: a free window's tick ends before any
  // use of it unless the window stands at an edge, and at rest that is nearly every tick. A
  // pointer that cannot be read ends the tick without changing anything.
  std::optional<DockPointer> mouse;
  if (m_phase != DockPhase::Free && !(mouse = m_window.pointer())) return;
  const DockRect frame = *reading->frame;
  const double x = frame.x, y = frame.y, w = frame.width, h = frame.height;
  const Instant now = m_window.now();

  if (!dockable) {
    if (m_phase == DockPhase::Hidden && !enabled) {
      Aim back = keep_on_screen(*reading, {m_restore_x, m_restore_y}, frame, std::nullopt);
      slide(x, y, back.x, back.y);
    }
    if (m_phase != DockPhase::Free) release();
    m_phase = DockPhase::Free;
    // A window shown again starts afresh: no slide-in left over from before.
    m_hide_since.reset();
    m_reveal_since.reset();
    return;
  }

  const Point seen{dock_pixel(x), dock_pixel(y)};
  if (seen != m_last_seen) {
    m_last_seen = seen;
    m_moved_at = now;
  }

  if (m_phase == DockPhase::Hidden) {
    const double mx = mouse->x * s, my = mouse->y * s;
    const bool near_x = m_side == DockSide::Left ? mx <= x + w + kRevealZone * s : mx >= x - kRevealZone * s;
    const bool near = near_x && y <= my && my <= y + h;
    const bool focused = reading->focused.value_or(false);
    const bool gained = focused && !m_last_focused;
    m_last_focused = focused;
    if (!near && !gained) {
      m_reveal_since.reset();
      return;
    }
    if (!m_reveal_since) m_reveal_since = now;
    if (!gained && now - *m_reveal_since < kRevealDelay) return;
    Aim out{m_side == DockSide::Left ? m_saved_ax : m_saved_ax + m_saved_aw - w, m_restore_y};
    out = keep_on_screen(*reading, out, frame, m_side);
    slide(x, y, out.x, out.y);
    m_last_seen = {dock_pixel(out.x), dock_pixel(out.y)};
    hold_on_top();
    emit_dock_state(m_window, side_code(m_side), false);
    m_hide_since.reset();
    m_reveal_since.reset();
    m_last_reported = m_side;
    m_phase = DockPhase::Docked;
    return;
  }

  if (now - m_moved_at < kSettle) {
    m_hide_since.reset();
    return;
  }

  std::optional<DockSide> edge;
  double ax = 0, aw = 0;
  if (reading->monitor) {
    ax = reading->monitor->workarea.x;
    aw = reading->monitor->workarea.width;
    const double centre = y + h / 2;
    if (x <= ax + kSnap * s && !neighbour_at(*reading, ax - kNeighbourProbe, centre))
      edge = DockSide::Left;
    else if (x + w >= ax + aw - kSnap * s && !neighbour_at(*reading, ax + aw + kNeighbourProbe, centre))
      edge = DockSide::Right;
  }

  if (!edge) {
    if (m_phase == DockPhase::Docked) release();
    m_phase = DockPhase::Free;
    m_hide_since.reset();
    return;
  }

  if (!mouse && !(mouse = m_window.pointer())) return;
  const double mx = mouse->x * s, my = mouse->y * s;
  const DockSide e = *edge;
  if (!(m_phase == DockPhase::Docked && m_last_reported == e)) {
    const double target = e == DockSide::Left ? ax : ax + aw - w;
    if (std::abs(target - x) >= 1) {
      slide(x, y, target, y);
      m_last_seen = {dock_pixel(target), dock_pixel(y)};
    }
    hold_on_top();
    emit_dock_state(m_window, side_code(e), false);
    m_last_reported = e;
  }

  const double grab = kGrabMargin * s;
  const bool inside = x - grab <= mx && mx <= x + w + grab && y - grab <= my && my <= y + h + grab;
  m_saved_ax = ax;
  m_saved_aw = aw;
  m_side = e;
  m_phase = DockPhase::Docked;
  if (inside || DIALOG_OPEN.load()) {
    m_hide_since.reset();
    return;
  }

  if (!m_hide_since) m_hide_since = now;
  const bool focused = reading->focused.value_or(false);
  if (now - *m_hide_since < (focused ? kHideDelayFocused : kHideDelay)) return;

  const double target = e == DockSide::Left ? ax - w + kStrip * s : ax + aw - kStrip * s;
  slide(x, y, target, y);
  m_last_seen = {dock_pixel(target), dock_pixel(y)};
  m_last_focused = focused;
  hold_on_top();
  emit_dock_state(m_window, side_code(e), true);
  m_hide_since.reset();
  m_last_reported = e;
  m_restore_x = x;
  m_restore_y = y;
  m_phase = DockPhase::Hidden;
}

}  // namespace glyphary
