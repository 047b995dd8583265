/*
 * Checks the edge docking loop against a simulated desktop. Each trace is a small script that
 * changes a FakeDesk, runs EdgeDock ticks and compares the desk's event log with the events it
 * lists. The loop reads window, pointer and time through the desk, and its sleeps advance the
 * desk's clock, so delays are exact to the millisecond and cost no real time. Pin, docking, dialog
 * and on-top states are globals shared with the loop, so play and the tests set or restore them.
 * Further tests cover pointer queries, slide easing, pixel rounding and the lifetime of the
 * docking thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <sstream>

#include "native/flags.h"
#include "shell/edge_dock.h"
#include "shell/edge_dock_thread.h"

namespace glyphary {
namespace {

using namespace std::chrono_literals;

// A desk on paper: monitors, window `main` and the pointer, on a clock that moves only when the
// loop sleeps or the trace says so. The window follows every move, as a window manager would,
// unless `keep` says how much of it the manager keeps on the screen.
class FakeDesk final : public DockWindow {
 public:
  bool window = true;
  std::vector<DockMonitor> monitors{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
  // Each flag makes one query fail while the state behind it stays intact, so a trace can fail the
  // monitor list and still have a current monitor.
  bool monitors_fail = false, no_monitor = false, position_fails = false, mouse_fails = false;
  DockRect frame{300, 100, 400, 780};
  double mouse_x = 1000, mouse_y = 500, scale = 1;
  // An empty optional stands for a query that failed, which is different from an answer of false.
  std::optional<bool> visible = true, minimized = false, maximized = false, fullscreen = false, focused = false;
  std::optional<double> keep;  // px of the window the manager keeps on the first monitor
  Instant clock = Instant{} + 1h;
  // Time of the latest read(), kept so that the trace step `mark` can measure from a reading and
  // not from the end of a tick, which may have slept through a slide since.
  Instant last_read;
  int pointer_reads = 0;
  std::vector<std::string> log;
  std::vector<std::pair<std::int32_t, std::int32_t>> moves;
  std::vector<std::chrono::milliseconds> sleeps;

  std::optional<DockReading> read() override {
    // A slide is nine moves, and move() resets the counter at the ninth. A count other than 0 here
    // means the loop took a new reading partway through, and the extra log entry then fails the
    // trace's next check.
    if (moves_in_slide != 0) log.push_back("broken slide");
    moves_in_slide = 0;
    // Set before the window check, so a reading that finds no window still counts as one.
    last_read = clock;
    if (!window) return std::nullopt;
    // Fields whose query is made to fail are left as DockReading sets them by default.
    DockReading r;
    r.visible = visible, r.minimized = minimized, r.maximized = maximized, r.fullscreen = fullscreen;
    r.focused = focused;
    r.scale = scale;
    if (!position_fails) r.frame = frame;
    if (!no_monitor && !monitors.empty()) r.monitor = current_monitor();
    if (!monitors_fail) r.monitors = monitors;
    return r;
  }
  std::optional<DockPointer> pointer() override {
    // Counted before the failure check, so a failed query is a query too.
    ++pointer_reads;
    if (mouse_fails) return std::nullopt;
    return DockPointer{mouse_x, mouse_y};
  }
  void move(std::int32_t x, std::int32_t y) override {
    moves.emplace_back(x, y);
    frame.x = x, frame.y = y;
    // Models a manager that refuses to let the window go further left. With keep 50 and a 400 px
    // window on a monitor starting at 0, x cannot fall below 0 - 400 + 50 = -350.
    if (keep) frame.x = std::max(frame.x, monitors[0].geometry.x - frame.width + *keep);
    if (++moves_in_slide == 9) {
      // Logs the position asked for, not the one `keep` allowed: a trace with keep 50 still
      // expects "slide -394 100" although the window stops at -350. One entry stands for all nine
      // moves.
      log.push_back("slide " + std::to_string(x) + " " + std::to_string(y));
      moves_in_slide = 0;
    }
  }
  // Logs the effective state: a pinned window stays on top after docking releases it, so the
  // pinned trace expects "top 1" next to "dock - false".
  void apply_on_top() override { log.push_back(DOCKED_ON_TOP || PINNED_ON_TOP ? "top 1" : "top 0"); }
  void emit(const Json& payload) override {
    // A fatal assertion returns from emit at once, so a wrong event adds no log entry.
    ASSERT_EQ(payload["event"], "dock");
    const Json& side = payload["data"]["side"];
    // Written as the traces spell it: "dock l false" is docked left and out, "dock r true" is slid
    // in at the right, and "-" replaces a null side after a release.
    log.push_back("dock " + (side.is_null() ? std::string("-") : side.get<std::string>()) + " " +
                  (payload["data"]["hidden"].get<bool>() ? "true" : "false"));
  }
  Instant now() override { return clock; }
  // Moves the clock forward without waiting. A slide's eight pauses of 15 ms therefore add 120 ms
  // of desk time.
  void sleep(std::chrono::milliseconds d) override {
    sleeps.push_back(d);
    clock += d;
  }

 private:
  // The monitor the window is on: the one it overlaps most, else the nearest.
  const DockMonitor& current_monitor() const {
    // Needs at least one monitor; read() checks for that before calling.
    const DockMonitor* best = &monitors[0];
    double best_score = -std::numeric_limits<double>::infinity();
    for (const DockMonitor& m : monitors) {
      const DockRect& g = m.geometry;
      // Overlap along each axis; a negative value is the gap between window and monitor.
      double ox = std::min(frame.x + frame.width, g.x + g.width) - std::max(frame.x, g.x);
      double oy = std::min(frame.y + frame.height, g.y + g.height) - std::max(frame.y, g.y);
      // Overlapping monitors score their shared area, the others minus their distance, so an
      // overlap beats a gap. A window at x 3834 whose monitor was unplugged gets 1920 - 3834 =
      // -1914 against the first monitor, with no vertical gap, and so scores -1914.
      double score = ox > 0 && oy > 0 ? ox * oy : -(std::max(0.0, -ox) + std::max(0.0, -oy));
      // The strict comparison lets the earlier monitor win a tie.
      if (score > best_score) best_score = score, best = &m;
    }
    return *best;
  }
  int moves_in_slide = 0;
};

// "?" is a failed query, "1" is true and every other word is false.
std::optional<bool> tristate(const std::string& word) {
  if (word == "?") return std::nullopt;
  return word == "1";
}

// Plays `trace`, steps separated by ';':
//   win X Y | mouse X Y (points) | focus/max/min/full/visible 0|1|? | scale S | pin/dock/dialog 0|1
//   monitor X Y W H (another monitor, work area = geometry) | panel PX (the first monitor's work
//   area starts PX further right) | unplug I | keep PX
//   nowindow | nomonitor | monitors ? | pos ? | mouse ?
//   tick [N] | mark (the last reading is the reference) | at MS (one tick reading at mark + MS)
//   = EVENTS (what the loop did since the last '=', events separated by ',', nothing when empty)
void play(const std::string& name, const std::string& trace) {
  SCOPED_TRACE(name);
  // These globals outlive a trace, so each one starts from the same values whatever the last one
  // left behind.
  DOCK_ENABLED = true;
  DIALOG_OPEN = false;
  PINNED_ON_TOP = false;
  DOCKED_ON_TOP = false;
  FakeDesk desk;
  EdgeDock dock(desk);
  DockWindow::Instant mark = desk.clock;
  // Number of log entries already compared. Each '=' step looks just at the entries after it, so
  // events are checked once and in order.
  std::size_t checked = 0;
  std::stringstream steps(trace);
  std::string step;
  while (std::getline(steps, step, ';')) {
    std::istringstream in(step);
    std::string op;
    in >> op;
    // Blank steps are skipped, so pieces that end in ';' can be joined freely.
    if (op.empty()) continue;
    SCOPED_TRACE("at step '" + step + "'");
    std::string a, b;
    if (op == "=") {
      std::string want, item;
      // Takes the rest of the step, spaces included, because an event such as "slide 0 100" has
      // several words.
      std::getline(in, want);
      std::vector<std::string> expected;
      std::stringstream items(want);
      while (std::getline(items, item, ',')) {
        // For an item of spaces alone the search finds nothing and the erase clears it all, so it
        // is dropped below.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        if (!item.empty()) expected.push_back(item);
      }
      std::vector<std::string> got(desk.log.begin() + checked, desk.log.end());
      checked = desk.log.size();
      ASSERT_EQ(got, expected);
    } else if (op == "tick") {
      int n = 1;
      in >> n;
      for (int i = 0; i < n; ++i) dock.tick();
    } else if (op == "mark") {
      mark = desk.last_read;
    } else if (op == "at") {
      int ms = 0;
      in >> ms;
      // A tick sleeps 60 ms before it reads, so the clock is set 60 ms early: `at 350` starts the
      // tick at mark + 290 and its reading falls at mark + 350.
      auto target = mark + std::chrono::milliseconds(ms) - 60ms;
      // Fails when the ticks since the mark have already passed the target. If the marked tick
      // also slid, its pauses used 120 ms, so `at 120` after it would be too early.
      ASSERT_GE(target, desk.clock) << "the trace runs back in time";
      desk.clock = target;
      dock.tick();
    } else if (op == "win") {
      in >> desk.frame.x >> desk.frame.y;
    } else if (op == "mouse") {
      in >> a;
      desk.mouse_fails = a == "?";
      // The comma keeps both assignments under the condition; "mouse ?" has no Y to read and
      // leaves the old position.
      if (!desk.mouse_fails) desk.mouse_x = std::stod(a), in >> desk.mouse_y;
    } else if (op == "pos") {
      desk.position_fails = true;
    } else if (op == "focus" || op == "max" || op == "min" || op == "full" || op == "visible") {
      in >> a;
      (op == "focus" ? desk.focused : op == "max" ? desk.maximized : op == "min" ? desk.minimized
                     : op == "full" ? desk.fullscreen : desk.visible) = tristate(a);
    } else if (op == "scale") {
      in >> desk.scale;
    } else if (op == "pin" || op == "dock" || op == "dialog") {
      in >> a;
      (op == "pin" ? PINNED_ON_TOP : op == "dock" ? DOCK_ENABLED : DIALOG_OPEN) = a == "1";
    } else if (op == "monitor") {
      DockRect r;
      in >> r.x >> r.y >> r.width >> r.height;
      desk.monitors.push_back({r, r});
    } else if (op == "panel") {
      double px = 0;
      in >> px;
      desk.monitors[0].workarea.x += px;
      desk.monitors[0].workarea.width -= px;
    } else if (op == "unplug") {
      int i = 0;
      in >> i;
      desk.monitors.erase(desk.monitors.begin() + i);
    } else if (op == "keep") {
      double px = 0;
      in >> px;
      desk.keep = px;
    } else if (op == "nowindow") {
      desk.window = false;
    } else if (op == "nomonitor") {
      desk.no_monitor = true;
    } else if (op == "monitors") {
      desk.monitors_fail = true;
    } else {
      FAIL() << "unknown step " << op;
    }
  }
  // Catches events that no '=' step accounted for, so a trace must list everything the loop did.
  EXPECT_EQ(std::vector<std::string>(desk.log.begin() + checked, desk.log.end()), std::vector<std::string>{})
      << "events after the last check";
}

// Window 400 x 780 at y 100 on a 1920 x 1080 monitor whose work area ends at 1040; unfocused,
// mouse far away. DOCK_L: docked flush at the left edge, the mouse over it.
const std::string DOCK_L = "win 5 100; mouse 100 300; tick; mark; at 350; = slide 0 100, top 1, dock l false;";
// DOCK_L followed by the pointer leaving and the 450 ms wait of an unfocused window. The 400 px
// window leaves a 6 px strip in view: 0 + 6 - 400 = -394.
const std::string HIDE_L = DOCK_L + "mouse 1000 500; tick; mark; at 450; = slide -394 100, dock l true;";

struct Trace {
  // Shown with the failing step through SCOPED_TRACE, so a failure names its trace.
  const char* name;
  std::string steps;
};

// Must stay below DOCK_L and HIDE_L, since globals of one source file are initialised in order and
// these strings are built from both. Expected positions follow from the window's 400 px width: at
// the right edge it docks at 1920 - 400 = 1520 and slides in to 1920 - 6 = 1914. Where scale is 2,
// the pointer is in points and the window in pixels: the 12 px margin becomes 24, so the pointer
// at 212 is 424 px, just within 400 + 24, while 213 is 426 and outside.
const Trace kTraces[] = {
    {"a free window away from the edges: 100 ticks, nothing", "tick 100; ="},
    {"5 px from the edge: nothing before 350 ms of standing still", "win 5 100; mouse 100 300; tick; mark; at 349; ="},
    {"5 px from the edge: snaps flush and on top at 350 ms, then stays quiet", DOCK_L + "tick 100; ="},
    {"8 px docks, 9 px does not",
     "win 9 100; tick; mark; at 350; tick 10; =; win 8 100; tick; mark; at 350; = slide 0 100, top 1, dock l false"},
    {"partly past the left edge: back fully visible", "win -150 100; mouse 100 300; tick; mark; at 350; = slide 0 100, top 1, dock l false"},
    {"dragged 9 px away: released once the move settles, the pin kept",
     "pin 1;" + DOCK_L + "win 9 100; tick; mark; at 349; =; tick; = top 1, dock - false; tick 20; ="},
    {"dragged away unpinned: the on-top state goes", DOCK_L + "win 600 100; tick; mark; at 350; = top 0, dock - false"},
    {"a monitor on the left blocks the shared edge; the outer right edge docks",
     "monitor -1920 0 1920 1080; win 5 100; mouse 100 300; tick 20; =; win 1515 100; mouse 1700 300; tick; mark; "
     "at 350; = slide 1520 100, top 1, dock r false"},
    {"a panel along the left edge: docks at the work area's edge, not the monitor's",
     "panel 40; win 45 100; mouse 100 300; tick; mark; at 350; = slide 40 100, top 1, dock l false; mouse 1000 500; "
     "tick; mark; at 450; = slide -354 100, dock l true"},
    {"a failed monitor list finds no neighbour: docks", "monitor -1920 0 1920 1080; monitors ?;" + DOCK_L},
    {"no current monitor releases", DOCK_L + "nomonitor; tick; = top 0, dock - false; tick 10; ="},
    {"focused: still out at 1199 ms", DOCK_L + "focus 1; mouse 1000 500; tick; mark; at 1199; ="},
    {"focused: slides in at 1200 ms",
     DOCK_L + "focus 1; mouse 1000 500; tick; mark; at 1200; = slide -394 100, dock l true; tick 100; ="},
    {"unfocused: still out at 449 ms", DOCK_L + "mouse 1000 500; tick; mark; at 449; ="},
    {"unfocused: slides in at 450 ms, leaving 6 px", HIDE_L + "tick 100; ="},
    {"a failed focus query waits 450 ms", DOCK_L + "focus ?; mouse 1000 500; tick; mark; at 449; =; tick; = slide -394 100, dock l true"},
    {"the mouse back within 12 px cancels; leaving again starts the wait afresh",
     DOCK_L + "mouse 1000 500; tick; mark; at 300; mouse 412 880; tick 30; =; mouse 413 880; tick; mark; at 449; =; "
              "tick; = slide -394 100, dock l true"},
    {"an open file dialog keeps the window out",
     DOCK_L + "dialog 1; mouse 1000 500; tick 50; =; dialog 0; tick; mark; at 450; = slide -394 100, dock l true"},
    {"the right edge slides in to the work area's right edge less 6 px",
     "win 1515 100; mouse 1700 300; tick; mark; at 350; = slide 1520 100, top 1, dock r false; mouse 100 500; tick; "
     "mark; at 450; = slide 1914 100, dock r true; mouse 1911 300; tick 5; =; mouse 1912 300; tick; mark; at 120; = "
     "slide 1520 100, dock r false"},
    {"the reveal zone: 2 px beside the strip and within its height, held 119 ms is not enough",
     HIDE_L + "mouse 9 300; tick 10; mouse 8 99; tick 10; =; mouse 8 300; tick; mark; at 119; ="},
    {"the reveal zone held 120 ms slides out to the old height",
     HIDE_L + "win -394 300; mouse 8 600; tick; mark; at 120; = slide 0 100, dock l false; tick 20; ="},
    {"focus gained while slid in: out at once",
     HIDE_L + "tick 10; =; focus 1; tick; = slide 0 100, dock l false"},
    {"slid in while focused: keeping the focus is no gain",
     DOCK_L + "focus 1; mouse 1000 500; tick; mark; at 1200; = slide -394 100, dock l true; tick 50; ="},
    {"docking off while slid in: back where it stood", HIDE_L + "dock 0; tick; = slide 0 100, top 0, dock - false; tick 10; ="},
    {"docking off while docked: released in place", DOCK_L + "dock 0; tick; = top 0, dock - false; tick 10; ="},
    {"maximised: released once and never docks",
     DOCK_L + "max 1; tick; = top 0, dock - false; win 0 0; tick 20; =; max 0; tick 6; =; tick; = top 1, dock l false"},
    {"full screen: released once", DOCK_L + "full 1; tick; = top 0, dock - false; tick 10; ="},
    {"minimised: released once", DOCK_L + "min 1; tick; = top 0, dock - false; tick 10; ="},
    {"hidden: released once, not slid back", HIDE_L + "visible 0; tick; = top 0, dock - false; tick 10; ="},
    {"minimised while slid in, then restored: docks anew from there, fully visible",
     HIDE_L + "min 1; tick; = top 0, dock - false; min 0; tick; = slide 0 100, top 1, dock l false"},
    {"minimised while the mouse is away, then restored: the wait starts afresh",
     DOCK_L + "mouse 1000 500; tick; mark; at 300; min 1; tick; = top 0, dock - false; tick 50; min 0; tick; mark; = top "
              "1, dock l false; at 449; =; tick; = slide -394 100, dock l true"},
    {"failed state queries count as dockable", "max ?; min ?; full ?; visible ?;" + DOCK_L},
    {"a failed position or mouse reading, or no window: nothing happens",
     HIDE_L + "max 1; pos ?; tick 10; =; nowindow; tick 10; =" },
    {"no mouse reading: the tick is skipped", DOCK_L + "mouse ?; max 1; tick 10; ="},
    {"scale 2 doubles every distance",
     "scale 2; win 17 100; mouse 50 150; tick; mark; at 350; tick 5; =; win 16 100; tick; mark; at 350; = slide 0 100, "
     "top 1, dock l false; mouse 212 150; tick 30; =; mouse 213 150; tick; mark; at 450; = slide -388 100, dock l true; "
     "mouse 9 150; tick 5; =; mouse 8 150; tick; mark; at 120; = slide 0 100, dock l false"},
    {"the loop's own slides never restart the settle time",
     "win 5 100; mouse 100 300; tick; mark; at 350; = slide 0 100, top 1, dock l false; mouse 1000 500; tick; mark; "
     "at 450; = slide -394 100, dock l true; mouse 5 300; tick; mark; at 120; = slide 0 100, dock l false; mouse 1000 "
     "500; tick; mark; at 450; = slide -394 100, dock l true"},
    {"a manager keeping part of the window on screen: no slide again",
     "keep 50;" + HIDE_L + "tick 100; =; mouse 52 300; tick; mark; at 120; = slide 0 100, dock l false"},
    {"hidden on a monitor that is then unplugged: focus brings it out on the nearest one",
     "monitor 1920 0 1920 1080; win 3435 100; mouse 3600 300; tick; mark; at 350; = slide 3440 100, top 1, dock r "
     "false; mouse 100 500; tick; mark; at 450; = slide 3834 100, dock r true; unplug 1; tick 5; =; focus 1; tick; = "
     "slide 1520 100, dock r false"},
    {"hidden on a monitor that is then unplugged: docking off brings it back on the nearest one",
     "monitor 1920 0 1920 1080; win 3435 100; mouse 3600 300; tick; mark; at 350; = slide 3440 100, top 1, dock r "
     "false; mouse 100 500; tick; mark; at 450; = slide 3834 100, dock r true; unplug 1; dock 0; tick; = slide 1520 "
     "100, top 0, dock - false"},
};

TEST(EdgeDock, Traces) {
  for (const Trace& trace : kTraces) play(trace.name, trace.steps);
  // The last trace may leave these set, and later tests in the same process would see them.
  DOCKED_ON_TOP = false;
  PINNED_ON_TOP = false;
  DOCK_ENABLED = true;
}

// A free window away from the edges, or one hidden to the tray, costs its tick no pointer query;
// one at an edge, docked or slid in, reads the pointer every tick.
TEST(EdgeDock, ReadsThePointerOnlyAtAnEdge) {
  DOCK_ENABLED = true;
  DOCKED_ON_TOP = false;
  FakeDesk desk;
  EdgeDock dock(desk);
  for (int i = 0; i < 20; ++i) dock.tick();
  EXPECT_EQ(desk.pointer_reads, 0) << "free, in the middle";
  desk.visible = false;
  for (int i = 0; i < 20; ++i) dock.tick();
  EXPECT_EQ(desk.pointer_reads, 0) << "hidden to the tray";
  desk.visible = true;
  desk.frame.x = 5;
  // Puts the pointer over the window. Left at 1000, it would start the 450 ms wait, and the window
  // would slide in during the later ticks, which cover 600 ms.
  desk.mouse_x = 100;
  // Ten ticks are enough to dock: readings are 60 ms apart, so the seventh comes 360 ms after the
  // first, past the 350 ms settle time.
  for (int i = 0; i < 10; ++i) dock.tick();
  EXPECT_EQ(dock.phase(), DockPhase::Docked);
  const int docked_at = desk.pointer_reads;
  EXPECT_GT(docked_at, 0);
  for (int i = 0; i < 10; ++i) dock.tick();
  EXPECT_EQ(desk.pointer_reads, docked_at + 10) << "docked";
  DOCKED_ON_TOP = false;
}

TEST(EdgeDock, SlideTakesNineEasedStepsWithEightPauses) {
  FakeDesk desk;
  // 729 is 9 cubed, which makes every eased step a whole number, so rounding cannot blur the
  // comparison. The first step is 729 - 512 = 217, the second 729 - 343 = 386 and the ninth 729.
  slide_window(desk, 0, 0, 729, -729);
  // 729 x (1 - (1 - k/9)^3) = 729 - (9 - k)^3
  std::vector<std::pair<std::int32_t, std::int32_t>> expected;
  for (int k = 1; k <= 9; ++k) expected.emplace_back(729 - (9 - k) * (9 - k) * (9 - k), -(729 - (9 - k) * (9 - k) * (9 - k)));
  EXPECT_EQ(desk.moves, expected);
  // The pauses lie between the moves, with none after the last.
  EXPECT_EQ(desk.sleeps, std::vector<std::chrono::milliseconds>(8, 15ms));
}

TEST(EdgeDock, CoordinatesRoundHalfAwayFromZeroAndSaturate) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  constexpr auto lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  // -2.5 must give -3, where floor(value + 0.5) would give -2. Values beyond the 32-bit range stop
  // at its ends, and NaN becomes 0.
  const std::pair<double, std::int32_t> cases[] = {
      {-2.5, -3}, {2.5, 3}, {-2.4, -2}, {0.5, 1}, {1e12, hi}, {-1e12, lo}, {inf, hi}, {-inf, lo}, {nan, 0},
      {2147483647.4, hi}, {-2147483648.4, lo}};
  for (auto [value, want] : cases) EXPECT_EQ(dock_pixel(value), want) << value;

  FakeDesk desk;
  // A NaN start spoils every interpolated x, so the final position can be right only if the last
  // step uses the target itself.
  slide_window(desk, nan, 0, 1e20, -2.5);
  ASSERT_EQ(desk.moves.size(), 9u);
  EXPECT_EQ(desk.moves.front().first, 0) << "NaN plus anything stays NaN";
  EXPECT_EQ(desk.moves.back(), std::make_pair(hi, -3)) << "the last step lands on the target";
}

// The docking thread owns its view of the desktop: when the thread's owner goes, the thread stops
// and the view is freed after it.
TEST(EdgeDockThread, StopsWithItsOwnerAndFreesTheWindowAfter) {
  // Declared outside the inner block so that it outlives the thread and the window, whose
  // destructor still writes to it. The counter and the flag are atomic because two threads use
  // them.
  struct Gone {
    std::atomic<int> ticks{0};
    std::atomic<bool> window_freed{false};
    std::promise<void> ticked;
  } gone;
  // A view with no window, so that the loop has nothing to dock and just keeps ticking.
  class NoWindow final : public DockWindow {
   public:
    explicit NoWindow(Gone& gone) : m_gone(gone) {}
    ~NoWindow() override { m_gone.window_freed = true; }
    std::optional<DockReading> read() override { return std::nullopt; }
    std::optional<DockPointer> pointer() override { return std::nullopt; }
    void move(std::int32_t, std::int32_t) override {}
    void apply_on_top() override {}
    void emit(const Json&) override {}
    Instant now() override { return Instant{}; }
    void sleep(std::chrono::milliseconds) override {
      // Just the first call fulfils the promise; setting its value twice would throw.
      if (++m_gone.ticks == 1) m_gone.ticked.set_value();
    }

   private:
    Gone& m_gone;
  };
  {
    // Ownership of the window passes to the thread object, so the test keeps no pointer to it and
    // learns of its end through `gone`.
    EdgeDockThread docking(std::make_unique<NoWindow>(gone));
    // Waits until the loop has really run, so that the block does not end before the thread has
    // started ticking.
    gone.ticked.get_future().wait();
    EXPECT_FALSE(gone.window_freed);
  }
  // Leaving the block destroyed `docking`. The flag can be relied on here only if that destructor
  // waits for the thread to stop and frees the window before it returns.
  EXPECT_TRUE(gone.window_freed);
}

}  // namespace
}  // namespace glyphary
