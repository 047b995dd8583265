#include "framework/x11_focus.h"

#include <gdk/gdkx.h>

#include "native/main_thread_host.h"

namespace glyphary {
namespace {

// The window directly below the root that holds `window` (its frame when a window manager
// reparents it); None when the tree cannot be read.
Window top_of(Display* display, Window window) {
  for (;;) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    if (parent == root || parent == None) return window;
    window = parent;
  }
}

}  // namespace

bool x11_has_input_focus(GdkWindow* gdk) {
  GLYPHARY_MAIN_THREAD_ONLY();
  Display* display = GDK_WINDOW_XDISPLAY(gdk);
  const Window ours = GDK_WINDOW_XID(gdk);
  gdk_x11_display_error_trap_push(gdk_window_get_display(gdk));
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  bool focused = false;
  if (focus == PointerRoot) {
    // The keyboard follows the pointer: the top-level window under it has the focus.
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask) && child != None)
      focused = child == top_of(display, ours);
  } else if (focus != None) {
    const Window top = top_of(display, ours);
    focused = focus == ours || (top != None && top_of(display, focus) == top);
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(gdk));
  return focused;
}

}  // namespace glyphary
