#pragma once
// Edge docking's view of the GTK desktop. Window `main`, its state and the monitors are read on the
// main thread only when they change (the window's own configure, state, map and focus events, the
// screen's monitor and work-area changes) and kept; a tick takes that copy and, when the window is
// at an edge, asks the X server for the pointer once on the docking thread's own connection, so a
// tick at rest wakes neither the main thread, GTK nor the X server. Moves and the on-top state are posted to the main thread.
#include <mutex>
#include <string>

#include "shell/dock_window.h"

typedef struct _XDisplay Display;

namespace glyphary {

class GtkShell;

class GtkDockWindow final : public DockWindow {
 public:
  // Any thread. Starts following window `main` on the main thread; until then `read` answers
  // nothing.
  explicit GtkDockWindow(GtkShell& shell);
  ~GtkDockWindow() override;

  // Any thread. The kept reading.
  std::optional<DockReading> read() override;
  // Any thread. The pointer read now.
  std::optional<DockPointer> pointer() override;
  void move(std::int32_t x, std::int32_t y) override;
  void apply_on_top() override;
  void emit(const Json& payload) override;
  Instant now() override { return std::chrono::steady_clock::now(); }
  void sleep(std::chrono::milliseconds duration) override;

  // Main thread. The window, its state and the monitors, read here and now (no pointer).
  std::optional<DockReading> read_on_main();

 private:
  void follow();          // main thread
  void refresh_later();   // main thread: one refresh once the events at hand are handled
  void refresh();         // main thread

  GtkShell& m_shell;
  bool m_warned = false;           // main thread
  bool m_refresh_queued = false;   // main thread
  std::mutex m_mutex;              // guards the two below
  std::optional<DockReading> m_kept;
  std::string m_display_name;      // the X display; empty when not X11
  std::mutex m_pointer_mutex;      // guards the connection below
  Display* m_pointer_display = nullptr;
  bool m_pointer_tried = false;
};

}  // namespace glyphary
