/*
 * Maps an operation name to GTK calls through a chain of string tests that ends in null. Size,
 * position, scale and window state are read once at the top, and several queries answer from that
 * snapshot. Maximising and minimising only send a request, so a query right after may still report
 * the old state.
 */
#include "framework/window_operations.h"

#include "native/main_thread_host.h"

namespace glyphary {

Json run_window_operation(GtkWindow* window, const std::string& operation) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (!window) return Json();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // An unrealised window has no GdkWindow; its state then counts as no flag set.
  GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(window, &width, &height);
  gtk_window_get_position(window, &x, &y);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  if (operation == "start_dragging") {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int px = 0, py = 0;
    if (seat) gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &px, &py);
    // No pointer event comes with the operation, so the pointer's current root position and button
    // 1 stand in for the press.
    gtk_window_begin_move_drag(window, 1, px, py, GDK_CURRENT_TIME);
    return Json();
  }
  if (operation == "toggle_maximize") {
    if (gtk_window_is_maximized(window))
      gtk_window_unmaximize(window);
    else
      gtk_window_maximize(window);
    return Json();
  }
  if (operation == "minimize") {
    gtk_window_iconify(window);
    return Json();
  }
  if (operation == "close") {
    // A delete event takes the same path as the window manager's close button, so a delete-event
    // handler can still keep the window open.
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // gdk_event_free drops a reference on the event's window, so the event needs one of its own.
    event->any.window = gdk ? GDK_WINDOW(g_object_ref(gdk)) : nullptr;
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
    return Json();
  }
  if (operation == "get_all_windows") return Json::array({"main"});
  // GTK counts logical pixels and the answer is in device pixels: 800 by 600 at scale 2 gives 1600
  // by 1200.
  if (operation == "inner_size" || operation == "outer_size")
    return Json{{"width", width * scale}, {"height", height * scale}};
  if (operation == "inner_position" || operation == "outer_position") return Json{{"x", x * scale}, {"y", y * scale}};
  if (operation == "scale_factor") return scale;
  if (operation == "title") return gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
  if (operation == "is_maximized") return bool(gtk_window_is_maximized(window));
  if (operation == "is_minimized") return bool(state & GDK_WINDOW_STATE_ICONIFIED);
  if (operation == "is_fullscreen") return bool(state & GDK_WINDOW_STATE_FULLSCREEN);
  if (operation == "is_always_on_top") return bool(state & GDK_WINDOW_STATE_ABOVE);
  if (operation == "is_focused") return bool(gtk_window_is_active(window));
  if (operation == "is_visible") return bool(gtk_widget_get_visible(GTK_WIDGET(window)));
  if (operation == "is_resizable") return bool(gtk_window_get_resizable(window));
  if (operation == "is_decorated") return bool(gtk_window_get_decorated(window));
  if (operation == "theme") {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark ? "dark" : "light";
  }
  return Json();
}

}  // namespace glyphary
