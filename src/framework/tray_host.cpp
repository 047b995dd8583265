/*
 * Looks for a tray host in two places, the X selection that a system tray owns and the session bus
 * name of a status-notifier watcher. Either one is enough.
 */
#include "framework/tray_host.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>

#include "platform/linux/session_bus.h"

namespace glyphary {
namespace {

// Asked on the main thread: a bus that never answers may cost the window no more than this.
constexpr std::chrono::milliseconds kBusDeadline{500};

bool x_tray_owner_present() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // Each X screen has its own tray selection; screen 0 gives "_NET_SYSTEM_TRAY_S0".
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
  Atom selection = XInternAtom(x, name.c_str(), False);
  return selection != None && XGetSelectionOwner(x, selection) != None;
}

bool status_notifier_watcher_present() {
  g_autoptr(GVariant) reply = call_session_bus(
      {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
       g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)")},
      kBusDeadline);
  // No reply counts as no watcher.
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  return owned;
}

}  // namespace

// The X check comes first, so a tray found there spares the bus call and its possible wait.
bool tray_host_present() { return x_tray_owner_present() || status_notifier_watcher_present(); }

}  // namespace glyphary
