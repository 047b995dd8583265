#pragma once
// Edge docking's view of the GTK desktop. Window `main`, its state and the monitors are read on the
// main thread only when they change (the window's own configure, state, map and focus events, the
// screen's monitor and work-area changes) and kept; a tick takes that copy and, when the window is
// at an edge, asks the X server for the pointer once on the docking thread's own connection, so a
// tick at rest wakes neither the main thread, GTK nor the X server. Moves and the on-top state are posted to the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "shell/dock_window.h"

typedef struct _XDisplay Display;
typedef struct _GtkWindow GtkWindow;
typedef struct _GdkScreen GdkScreen;
typedef struct _GdkWindow GdkWindow;

namespace glyphary {

class GtkShell;

class GtkDockWindow final : public DockWindow {
 public:
  // Any thread. Starts following window `main` on the main thread; until then `read` answers
  // nothing.
  explicit GtkDockWindow(GtkShell& shell);
  // Main thread, once nothing reads the view any more: lets go of the window's signals, the
  // screen's and the root window's, and drops the work still posted for this view.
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
  // Any thread. Runs `work` on the main thread, unless this view is gone by then.
  void on_main(std::function<void(GtkDockWindow&)> work);

  GtkShell& m_shell;
  // What posted work holds weakly: gone with the view, on the main thread, where the work runs.
  std::shared_ptr<GtkDockWindow*> m_self = std::make_shared<GtkDockWindow*>(this);
  bool m_warned = false;           // main thread
  unsigned m_refresh_source = 0;   // main thread: the queued refresh, if any
  GtkWindow* m_window = nullptr;   // main thread: the window followed, cleared if it goes first
  GdkScreen* m_screen = nullptr;   // main thread: its screen, followed for monitor changes
  GdkWindow* m_root = nullptr;     // main thread: the root window filtered for work-area changes
  std::unique_ptr<std::function<void()>> m_root_refresh;  // main thread: the filter's work
  std::mutex m_mutex;              // guards the two below
  std::optional<DockReading> m_kept;
  std::string m_display_name;      // the X display; empty when not X11
  std::mutex m_pointer_mutex;      // guards the connection below
  Display* m_pointer_display = nullptr;
  bool m_pointer_tried = false;
};

}  // namespace glyphary
