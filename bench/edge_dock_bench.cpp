// Edge docking on the real GTK window (run by bench/edge_dock.mjs under Xvfb and openbox): one
// tick's reading, a slide's length, the time from the mouse reaching the
// strip to the slide-out, and the docking thread's CPU while nothing happens. Prints figures only.
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/app_context.h"
#include "framework/gtk_dock_window.h"
#include "framework/gtk_shell.h"
#include "native/asset_scope.h"
#include "native/main_thread_call.h"
#include "shell/edge_dock.h"
#include "shell/edge_dock_thread.h"

namespace {

using namespace glyphary;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> xs, double p) {
  if (xs.empty()) return 0;
  std::sort(xs.begin(), xs.end());
  return xs[std::min(xs.size() - 1, std::size_t(p * (xs.size() - 1) + 0.5))];
}

void print(const char* what, const std::vector<double>& xs, const char* goal) {
  std::printf("%-44s median %7.3f ms  p99 %7.3f ms  max %7.3f ms  (n=%zu; goal %s)\n", what, percentile(xs, 0.5),
              percentile(xs, 0.99), percentile(xs, 1.0), xs.size(), goal);
}

// The GtkDockWindow, with the instants of the loop's moves and reports kept for the bench.
class Watched final : public DockWindow {
 public:
  explicit Watched(GtkDockWindow& inner) : m_inner(inner) {}
  std::optional<DockReading> read() override {
    auto r = m_inner.read();
    if (r) last = *r;
    return r;
  }
  std::optional<DockPointer> pointer() override { return m_inner.pointer(); }
  void move(std::int32_t x, std::int32_t y) override {
    if (!first_move) first_move = Clock::now();
    m_inner.move(x, y);
  }
  void apply_on_top() override { m_inner.apply_on_top(); }
  void emit(const Json& payload) override {
    events.push_back(payload["data"]);
    m_inner.emit(payload);
  }
  Instant now() override { return m_inner.now(); }
  void sleep(std::chrono::milliseconds d) override { m_inner.sleep(d); }

  std::optional<Clock::time_point> first_move;
  std::vector<Json> events;
  DockReading last;

 private:
  GtkDockWindow& m_inner;
};

void on_main(GtkShell& shell, std::function<void()> work) {
  call_on_main(shell, [&work]() -> Reply {
    work();
    return Json(true);
  });
}

void warp(GtkShell& shell, int x, int y) {
  on_main(shell, [x, y] {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), x, y);
    gdk_display_flush(display);
  });
}

void place(GtkShell& shell, int x, int y) {
  on_main(shell, [&shell, x, y] {
    gtk_window_move(shell.main_window(), x, y);
    gdk_display_flush(gdk_display_get_default());
  });
}

// Ticks `dock` until it reports `side`/`hidden`; false after `limit` ticks.
bool tick_until(EdgeDock& dock, Watched& seen, const char* side, bool hidden, int limit = 200) {
  for (int i = 0; i < limit; ++i) {
    std::size_t before = seen.events.size();
    dock.tick();
    for (std::size_t k = before; k < seen.events.size(); ++k) {
      const Json& e = seen.events[k];
      if (e["hidden"] == hidden && (side ? e["side"] == side : e["side"].is_null())) return true;
    }
  }
  return false;
}

// Time on a CPU of the thread named `name` in this process, in nanoseconds; -1 when absent.
long long thread_cpu_ns(const std::string& name) {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  long long total = -1;
  while (dirent* entry = readdir(dir)) {
    std::string task = std::string("/proc/self/task/") + entry->d_name;
    std::ifstream comm(task + "/comm");
    std::string found;
    if (!std::getline(comm, found) || found != name) continue;
    std::ifstream schedstat(task + "/schedstat");
    schedstat >> total;
  }
  closedir(dir);
  return total;
}

// `owned` is the view over window `main`; `docking`, empty, takes it for the docking thread. Both
// are the caller's, kept while the window lives.
void run(std::unique_ptr<GtkDockWindow>& owned, std::optional<EdgeDockThread>& docking, GtkShell& shell, int samples) {
  GtkDockWindow& gtk_dock = *owned;
  std::this_thread::sleep_for(2s);  // the window mapped, the page loading

  // 1. One tick's reading, as the docking thread makes it: the kept window state and one pointer
  //    query on its own connection; the main thread takes no part.
  std::vector<double> reading_time;
  for (int i = 0; i < samples; ++i) {
    auto begin = Clock::now();
    gtk_dock.read();
    reading_time.push_back(ms(Clock::now() - begin));
    std::this_thread::sleep_for(5ms);
  }
  print("tick reading, docking thread", reading_time, "median <= 0.2 ms");

  // 2. A slide, as the loop blocks for it.
  std::vector<double> slides;
  for (int i = 0; i < 10; ++i) {
    auto begin = Clock::now();
    slide_window(gtk_dock, 300, 100, i % 2 ? 300 : 600, 100);
    slides.push_back(ms(Clock::now() - begin));
    std::this_thread::sleep_for(100ms);
  }
  print("slide, total", slides, "120 ms + <= 20 ms");

  // 3. Mouse at the strip to the first step of the slide-out: docked at the left, slid in with
  //    the mouse away, then the pointer put on the strip.
  Watched watched(gtk_dock);
  EdgeDock dock(watched);
  std::vector<double> reveal;
  warp(shell, 150, 400);
  place(shell, 3, 100);
  if (!tick_until(dock, watched, "l", false)) {
    std::printf("the window did not dock; no strip figures\n");
  } else {
    for (int round = 0; round < 10; ++round) {
      warp(shell, 900, 500);
      if (!tick_until(dock, watched, "l", true)) break;
      for (int i = 0; i < 3; ++i) dock.tick();
      const DockRect frame = *watched.last.frame;
      const double s = watched.last.scale.value_or(1);
      watched.first_move.reset();
      // Just inside the strip at the window's right edge, somewhere along a tick.
      std::this_thread::sleep_for(std::chrono::milliseconds(7 * round % 60));
      warp(shell, int((frame.x + frame.width) / s) - 3, int((frame.y + frame.height / 2) / s));
      auto at = Clock::now();
      if (!tick_until(dock, watched, "l", false)) break;
      if (watched.first_move) reveal.push_back(ms(*watched.first_move - at));
    }
  }
  print("mouse at the strip to slide-out start", reveal, "<= 200 ms");

  // 4. The docking thread itself, left alone with a free window and the mouse away.
  place(shell, 300, 100);
  warp(shell, 1000, 900);
  std::this_thread::sleep_for(500ms);
  docking.emplace(std::move(owned));
  std::this_thread::sleep_for(1s);
  long long before = thread_cpu_ns("edge-dock");
  auto begin = Clock::now();
  std::this_thread::sleep_for(10s);
  long long after = thread_cpu_ns("edge-dock");
  double seconds = ms(Clock::now() - begin) / 1000;
  if (before < 0 || after < 0)
    std::printf("no docking thread found\n");
  else
    std::printf("%-44s %.3f %% of a core over %.1f s  (goal < 1 %%)\n", "docking thread, idle CPU",
                100.0 * double(after - before) / 1e9 / seconds, seconds);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
  AppContext context = build_app_context();
  AssetScope scope;
  auto shell = GtkShell::build(context, AppBuilder{}, scope);
  if (!shell) {
    std::fprintf(stderr, "%s\n", shell.error().c_str());
    return 1;
  }
  GtkShell& s = **shell;
  auto gtk_dock = std::make_unique<GtkDockWindow>(s);
  std::optional<EdgeDockThread> docking;
  std::thread([&gtk_dock, &docking, &s, samples] {
    run(gtk_dock, docking, s, samples);
    s.request_exit(0);
  }).detach();
  int code = s.run(nullptr);
  std::fflush(stdout);
  std::_Exit(code);
}
