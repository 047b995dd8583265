/*
 * Gathers the window's frame, its state and the monitors for docking, with the rectangles in root
 * pixels rather than GTK's scaled units. The constructor posts `follow`, which connects the
 * signals and the root window filter; these all lead to `refresh_later`, which queues a single
 * `refresh` that replaces the kept reading under a mutex. `read` and `pointer` work from that copy
 * without calling GTK, while `move` and `apply_on_top` go through `on_main` to the main thread.
 * Posted work holds the view weakly and does nothing once it is destroyed.
 */
#include "framework/gtk_dock_window.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cmath>
#include <functional>
#include <thread>

#include "framework/gtk_shell.h"
#include "native/main_thread_host.h"
#include "native/on_top.h"

namespace glyphary {
namespace {

// GTK measures in logical units. At scale 2, a 1920x1080 monitor at x 1920 becomes 3840x2160 at x
// 3840.
DockRect scaled(const GdkRectangle& r, int s) {
  return DockRect{double(r.x) * s, double(r.y) * s, double(r.width) * s, double(r.height) * s};
}

// A change of the work area is a change of a root window property, which GDK reports nowhere. Any
// change of one counts: the desktop makes them rarely at rest, and naming the property would cost a
// round trip to the X server each.
GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer refresh) {
  if (static_cast<XEvent*>(xevent)->type == PropertyNotify) (*static_cast<std::function<void()>*>(refresh))();
  // The filter only observes: GDK must still process the event itself.
  return GDK_FILTER_CONTINUE;
}

}  // namespace

GtkDockWindow::GtkDockWindow(GtkShell& shell) : m_shell(shell) {
  // `m_self` is set by its member initializer before this body runs, so the posted work can
  // already hold it weakly.
  on_main([](GtkDockWindow& self) { self.follow(); });
}

GtkDockWindow::~GtkDockWindow() {
  GLYPHARY_MAIN_THREAD_ONLY();
  // A queued idle call holds a raw `this` and would otherwise run on a destroyed view.
  if (m_refresh_source) g_source_remove(m_refresh_source);
  // Null if the window went first, because the weak pointer clears it; then there is nothing left
  // to disconnect.
  if (m_window) {
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_object_remove_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
  }
  if (m_screen) g_signal_handlers_disconnect_by_data(m_screen, this);
  // GDK finds a filter by its function and data together, so this must be the same pair that was
  // added, removed before `m_root_refresh` is freed.
  if (m_root) gdk_window_remove_filter(m_root, on_root_event, m_root_refresh.get());
  if (m_pointer_display) XCloseDisplay(m_pointer_display);
}

void GtkDockWindow::on_main(std::function<void(GtkDockWindow&)> work) {
  m_shell.post_to_main([self = std::weak_ptr(m_self), work = std::move(work)] {
    // The lock keeps only the cell holding the pointer alive, not the view. That is enough because
    // the view is destroyed on the same thread that runs this work, so it cannot vanish midway.
    if (auto alive = self.lock()) work(**alive);
  });
}

void GtkDockWindow::follow() {
  GLYPHARY_MAIN_THREAD_ONLY();
  GtkWindow* window = m_shell.main_window();
  // Without a window nothing is followed, and `read` and `pointer` go on answering nothing.
  if (!window) return;
  m_window = window;
  g_object_add_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
  m_screen = gtk_widget_get_screen(GTK_WIDGET(window));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GDK_IS_X11_DISPLAY(display)) {
    {
      std::lock_guard lock(m_mutex);
      // Kept for `pointer`, which opens its own connection to the same display from another
      // thread.
      m_display_name = DisplayString(GDK_DISPLAY_XDISPLAY(display));
    }
    m_root = gdk_screen_get_root_window(m_screen);
    // Adds to the mask already selected, since setting the new bit alone would drop the events GDK
    // asked for. Without this bit the filter would not see property changes.
    gdk_window_set_events(m_root, GdkEventMask(gdk_window_get_events(m_root) | GDK_PROPERTY_CHANGE_MASK));
    // Held on the heap so that the address given to the filter stays valid until the destructor
    // removes it.
    m_root_refresh = std::make_unique<std::function<void()>>([this] { refresh_later(); });
    gdk_window_add_filter(m_root, on_root_event, m_root_refresh.get());
  }
  auto later = G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
    static_cast<GtkDockWindow*>(self)->refresh_later();
    // FALSE lets the event go on to GTK's other handlers.
    return FALSE;
  });
  for (const char* signal : {"configure-event", "window-state-event", "map-event", "unmap-event", "focus-in-event",
                             "focus-out-event"})
    g_signal_connect(window, signal, later, this);
  auto shown = G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<GtkDockWindow*>(self)->refresh_later(); });
  g_signal_connect(window, "show", shown, this);
  g_signal_connect(window, "hide", shown, this);
  g_signal_connect(window, "notify::scale-factor",
                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                     static_cast<GtkDockWindow*>(self)->refresh_later();
                   }),
                   this);
  g_signal_connect(m_screen, "monitors-changed",
                   G_CALLBACK(+[](GdkScreen*, gpointer self) { static_cast<GtkDockWindow*>(self)->refresh_later(); }),
                   this);
  // Takes the first reading directly, so it need not wait for an event.
  refresh();
}

void GtkDockWindow::refresh_later() {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (m_refresh_source) return;
  // After the event at hand is handled (GtkWindow takes its new size in its own handler), and
  // once for a burst of them (a drag sends a configure event per pointer motion).
  m_refresh_source = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      +[](gpointer self) -> gboolean {
        static_cast<GtkDockWindow*>(self)->refresh();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void GtkDockWindow::refresh() {
  GLYPHARY_MAIN_THREAD_ONLY();
  // The idle source removes itself after this call, so its id must not stay for the destructor to
  // remove. Clearing it first also lets a change during the reading queue another refresh.
  m_refresh_source = 0;
  // Read before taking the lock, so a thread in `read` waits only for the assignment and not for
  // the GTK queries.
  auto reading = read_on_main();
  std::lock_guard lock(m_mutex);
  m_kept = std::move(reading);
}

std::optional<DockReading> GtkDockWindow::read() {
  std::lock_guard lock(m_mutex);
  return m_kept;
}

std::optional<DockPointer> GtkDockWindow::pointer() {
  std::string display_name;
  double s = 1;
  {
    std::lock_guard lock(m_mutex);
    // The name and scale are copied under this lock, which is released before the X round trip, so
    // a slow X server cannot hold up `refresh`.
    if (!m_kept) return std::nullopt;
    display_name = m_display_name;
    if (m_kept->scale.value_or(1.0) > 0) s = m_kept->scale.value_or(1.0);
  }
  if (display_name.empty()) return std::nullopt;
  std::lock_guard lock(m_pointer_mutex);
  // The connection is tried once; after a failure, later calls answer nothing without trying
  // again.
  if (!m_pointer_tried) {
    m_pointer_tried = true;
    m_pointer_display = XOpenDisplay(display_name.c_str());
  }
  if (!m_pointer_display) return std::nullopt;
  Window root = None, child = None;
  int px = 0, py = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  // Root pixels, as GDK's own pointer query answers them before it divides by the scale.
  if (!XQueryPointer(m_pointer_display, DefaultRootWindow(m_pointer_display), &root, &child, &px, &py, &wx, &wy, &mask))
    return std::nullopt;
  // At scale 2, root pixel 1501 gives 750.5 and becomes 750. Flooring also rounds negative
  // coordinates downwards, where a cast would round towards zero.
  return DockPointer{std::floor(px / s), std::floor(py / s)};
}

std::optional<DockReading> GtkDockWindow::read_on_main() {
  GLYPHARY_MAIN_THREAD_ONLY();
  GtkWindow* window = m_shell.main_window();
  if (!window) return std::nullopt;
  DockReading reading;
  // Null until the window is realised; fullscreen and the window's own monitor are then left
  // unset.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  reading.visible = bool(gtk_widget_get_visible(GTK_WIDGET(window)));
  // An error from the shell leaves the field at its default instead of failing the whole reading.
  if (auto minimized = m_shell.main_window_minimized()) reading.minimized = *minimized;
  reading.maximized = bool(gtk_window_is_maximized(window));
  if (gdk) reading.fullscreen = bool(gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
  if (auto focused = m_shell.main_window_focused()) reading.focused = *focused;
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  reading.scale = s;

  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  // Elsewhere GTK reads every window at 0,0 and cannot place it: no position, no docking.
  if (!GDK_IS_X11_DISPLAY(display)) {
    if (!m_warned) {
      // Every refresh comes through here, so the message is printed once per view.
      m_warned = true;
      g_printerr("Glyphary: 贴边隐藏需要 X11 桌面会话，当前不是 X11，不会贴边。\n");
    }
    return reading;
  }
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(window, &x, &y);
  gtk_window_get_size(window, &w, &h);
  reading.frame = DockRect{double(x) * s, double(y) * s, double(w) * s, double(h) * s};

  if (gdk) {
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk)) {
      GdkRectangle geometry, area;
      gdk_monitor_get_geometry(monitor, &geometry);
      gdk_monitor_get_workarea(monitor, &area);
      reading.monitor = DockMonitor{scaled(geometry, s), scaled(area, s)};
    }
  }
  // Every monitor, for the tests at a point: asking GTK for the monitor at a point answers the
  // nearest one even for a point outside them all.
  std::vector<DockMonitor> monitors;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    GdkRectangle geometry, area;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &area);
    monitors.push_back(DockMonitor{scaled(geometry, s), scaled(area, s)});
  }
  reading.monitors = std::move(monitors);
  return reading;
}

void GtkDockWindow::move(std::int32_t x, std::int32_t y) {
  on_main([x, y](GtkDockWindow& self) {
    GtkWindow* window = self.m_shell.main_window();
    if (!window) return;
    const double s = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    // Undoes the scaling of `read_on_main`, with the scale in force when the work runs: at scale
    // 2, x 1001 gives 500.5 and rounds to 501.
    gtk_window_move(window, int(std::lround(x / s)), int(std::lround(y / s)));
  });
}

void GtkDockWindow::apply_on_top() {
  // Qualified because the member of the same name hides the free function that takes the shell.
  on_main([](GtkDockWindow& self) { glyphary::apply_on_top(self.m_shell); });
}

// Needs no `on_main`, as the shell builds the script here and posts its delivery itself.
void GtkDockWindow::emit(const Json& payload) { m_shell.emit_native_event(payload); }

void GtkDockWindow::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace glyphary
