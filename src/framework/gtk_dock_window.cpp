#include "framework/gtk_dock_window.h"

#include <gdk/gdkx.h>

#include <cmath>
#include <memory>
#include <thread>

#include "framework/gtk_shell.h"
#include "native/main_thread_call.h"
#include "native/main_thread_host.h"
#include "native/on_top.h"

namespace glyphary {
namespace {

DockRect scaled(const GdkRectangle& r, int s) {
  return DockRect{double(r.x) * s, double(r.y) * s, double(r.width) * s, double(r.height) * s};
}

}  // namespace

std::optional<DockReading> GtkDockWindow::read() {
  auto out = std::make_shared<std::optional<DockReading>>();
  auto done = call_on_main(m_shell, [this, out]() -> Reply {
    *out = read_on_main();
    return Json(true);
  });
  if (!done) return std::nullopt;
  return std::move(*out);
}

std::optional<DockReading> GtkDockWindow::read_on_main() {
  GLYPHARY_MAIN_THREAD_ONLY();
  GtkWindow* window = m_shell.main_window();
  if (!window) return std::nullopt;
  DockReading reading;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  reading.visible = bool(gtk_widget_get_visible(GTK_WIDGET(window)));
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
      m_warned = true;
      g_printerr("Glyphary: 贴边隐藏需要 X11 桌面会话，当前不是 X11，不会贴边。\n");
    }
    return reading;
  }
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(window, &x, &y);
  gtk_window_get_size(window, &w, &h);
  reading.frame = DockRect{double(x) * s, double(y) * s, double(w) * s, double(h) * s};

  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int px = 0, py = 0;
      gdk_device_get_position(pointer, nullptr, &px, &py);
      reading.mouse_x = px;
      reading.mouse_y = py;
    }
  }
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
  m_shell.post_to_main([this, x, y] {
    GtkWindow* window = m_shell.main_window();
    if (!window) return;
    const double s = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    gtk_window_move(window, int(std::lround(x / s)), int(std::lround(y / s)));
  });
}

void GtkDockWindow::apply_on_top() {
  m_shell.post_to_main([this] { glyphary::apply_on_top(m_shell); });
}

void GtkDockWindow::emit(const Json& payload) { m_shell.emit_native_event(payload); }

void GtkDockWindow::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace glyphary
