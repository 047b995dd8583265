/*
 * Answers questions about windows and sends input and activation requests over one lazily opened X
 * connection. Public methods take m_mutex, then call display(), which opens the connection the
 * first time and gives null if that failed; the private window helpers rely on the caller having
 * done both. Windows are tied to processes by the pid property they carry, read through
 * cardinal_property. A process-wide error handler swallows errors on these connections, so a
 * window that vanishes between requests just yields no answer.
 */
#include "platform/linux/x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace glyphary {
namespace {

// Reads a 32-bit property of `window`; the first item, or absent.
std::optional<unsigned long> cardinal_property(Display* display, Window window, const char* name, Atom type) {
  // True asks only for an existing atom: a name nobody has interned cannot be a property on any
  // window.
  Atom property = XInternAtom(display, name, True);
  if (property == None) return std::nullopt;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actual, &format, &count, &left, &data) !=
      Success)
    return std::nullopt;
  std::optional<unsigned long> value;
  // Xlib hands 32-bit items over as an array of unsigned long, even where long has 64 bits, hence
  // the cast.
  if (data && actual == type && format == 32 && count >= 1) value = reinterpret_cast<unsigned long*>(data)[0];
  if (data) XFree(data);
  return value;
}

// X errors on our own connection (a window gone between two requests) are expected and must not end
// the process; errors on any other connection (the GTK layer's) go to the handler that was there.
std::mutex handler_mutex;
std::vector<Display*>* own_displays = nullptr;
XErrorHandler previous_handler = nullptr;

int ignore_own_errors(Display* display, XErrorEvent* error) {
  bool own = false;
  {
    // Held for the lookup only, so the previous handler runs without it.
    std::lock_guard lock(handler_mutex);
    own = own_displays && std::find(own_displays->begin(), own_displays->end(), display) != own_displays->end();
  }
  if (own || !previous_handler) return 0;
  return previous_handler(display, error);
}

void adopt_display(Display* display, bool adopt) {
  std::lock_guard lock(handler_mutex);
  // Installed once per process: a second XSetErrorHandler would return ignore_own_errors as the
  // previous handler, which would then call itself without end.
  if (!own_displays) {
    own_displays = new std::vector<Display*>;
    previous_handler = XSetErrorHandler(ignore_own_errors);
  }
  if (adopt)
    own_displays->push_back(display);
  else
    std::erase(*own_displays, display);
}

}  // namespace

X11Session::~X11Session() {
  if (!m_display) return;
  // Closed while still adopted, since XCloseDisplay syncs and can deliver late errors that must be
  // ignored too.
  XCloseDisplay(m_display);
  adopt_display(m_display, false);
}

Display* X11Session::display() {
  if (m_tried) return m_display;
  // Set before the attempt, so a failure is remembered and later calls do not retry.
  m_tried = true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  m_display = XOpenDisplay(name);
  if (!m_display) return nullptr;
  // Adopted before the extension query, so an error raised there is already covered.
  adopt_display(m_display, true);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  m_xtest = XTestQueryExtension(m_display, &event_base, &error_base, &major, &minor);
  return m_display;
}

bool X11Session::has_xtest() {
  std::lock_guard lock(m_mutex);
  // display() must come first: it fills in m_xtest.
  return display() && m_xtest;
}

std::optional<std::string> X11Session::accessibility_bus_address() {
  std::lock_guard lock(m_mutex);
  Display* d = display();
  if (!d) return std::nullopt;
  Atom property = XInternAtom(d, "AT_SPI_BUS", True);
  if (property == None) return std::nullopt;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::optional<std::string> address;
  // The length counts 32-bit units, so up to 4096 bytes are read; with format 8, count is in
  // bytes.
  if (XGetWindowProperty(d, DefaultRootWindow(d), property, 0, 1024, False, XA_STRING, &actual, &format, &count, &left,
                         &data) == Success &&
      data && actual == XA_STRING && format == 8 && count > 0)
    address = std::string(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return address;
}

std::optional<std::int32_t> X11Session::window_pid(unsigned long window) {
  auto pid = cardinal_property(m_display, window, "_NET_WM_PID", XA_CARDINAL);
  if (!pid || *pid == 0) return std::nullopt;
  return static_cast<std::int32_t>(*pid);
}

std::optional<std::int32_t> X11Session::frontmost_pid() {
  std::lock_guard lock(m_mutex);
  Display* d = display();
  if (!d) return std::nullopt;
  auto active = cardinal_property(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (!active || *active == None) return std::nullopt;
  return window_pid(*active);
}

bool X11Session::activate(std::int32_t pid) {
  std::lock_guard lock(m_mutex);
  Display* d = display();
  if (!d) return false;
  Window root = DefaultRootWindow(d);
  Atom list = XInternAtom(d, "_NET_CLIENT_LIST", True);
  Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  if (list == None) return false;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, root, list, 0, 4096, False, XA_WINDOW, &actual, &format, &count, &left, &data) != Success)
    return false;
  Window target = None;
  if (data && actual == XA_WINDOW && format == 32) {
    auto* windows = reinterpret_cast<unsigned long*>(data);
    // A window without a pid gives nullopt, which never equals pid, so it is passed over.
    for (unsigned long i = 0; i < count && target == None; ++i)
      if (window_pid(windows[i]) == pid) target = windows[i];
  }
  if (data) XFree(data);
  if (target == None) return false;
  // Source 2 (a pager): the window manager treats it as the user's own request, so focus-stealing
  // prevention does not hold it back.
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = active;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;
  event.xclient.data.l[1] = CurrentTime;
  // Sent to the root with these masks because the window manager listens there for client
  // requests.
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(d, False);
  return true;
}

// A window manager puts each client window inside a frame of its own: the pid sits on the client.
std::optional<std::int32_t> X11Session::pid_below(unsigned long window, int depth) {
  // Depth 3, as pid_at passes, tests the window itself and up to three levels beneath it, topmost
  // children first.
  if (auto pid = window_pid(window)) return pid;
  if (depth == 0) return std::nullopt;
  Window root_return = None, parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(m_display, window, &root_return, &parent, &children, &count)) return std::nullopt;
  std::optional<std::int32_t> found;
  for (unsigned int i = count; i-- > 0 && !found;) found = pid_below(children[i], depth - 1);
  if (children) XFree(children);
  return found;
}

std::optional<std::int32_t> X11Session::pid_at(int x, int y) {
  std::lock_guard lock(m_mutex);
  Display* d = display();
  if (!d) return std::nullopt;
  Window root_return = None, parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) return std::nullopt;
  std::optional<std::int32_t> found;
  // XQueryTree lists the root's children bottom to top: the first hit from the end is on top.
  for (unsigned int i = count; i-- > 0;) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    int border = attributes.border_width;
    // The far edge includes both borders: x 100, width 200 and border 2 cover 100 to 303, and 304
    // is outside.
    if (x < attributes.x || y < attributes.y || x >= attributes.x + attributes.width + 2 * border ||
        y >= attributes.y + attributes.height + 2 * border)
      continue;
    // The search ends at the topmost hit even if no pid is found there, so a window covered at
    // this point is not reported instead.
    found = pid_below(children[i], 3);
    break;
  }
  if (children) XFree(children);
  return found;
}

bool X11Session::key(unsigned long keysym, bool down, bool control) {
  std::lock_guard lock(m_mutex);
  Display* d = display();
  if (!d || !m_xtest) return false;
  KeyCode code = XKeysymToKeycode(d, keysym);
  KeyCode control_code = XKeysymToKeycode(d, XK_Control_L);
  // Checked before anything is sent, so a missing key code cannot leave Control pressed alone.
  if (code == 0 || (control && control_code == 0)) return false;
  // Control goes down before the key and comes up after it, so both key events happen with Control
  // held.
  if (down) {
    if (control) XTestFakeKeyEvent(d, control_code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
  } else {
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (control) XTestFakeKeyEvent(d, control_code, False, CurrentTime);
  }
  // Flushes the queued events and waits until the server has processed them.
  XSync(d, False);
  return true;
}

bool X11Session::button(int x, int y, bool down) {
  std::lock_guard lock(m_mutex);
  Display* d = display();
  if (!d || !m_xtest) return false;
  // Motion goes first so the button event lands at (x, y).
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
  XSync(d, False);
  return true;
}

std::optional<std::pair<int, int>> X11Session::pointer() {
  std::lock_guard lock(m_mutex);
  Display* d = display();
  if (!d) return std::nullopt;
  Window root_return = None, child = None;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  // Fails when the pointer is on another screen than this root.
  if (!XQueryPointer(d, DefaultRootWindow(d), &root_return, &child, &root_x, &root_y, &x, &y, &mask))
    return std::nullopt;
  return std::pair{root_x, root_y};
}

void X11Session::warp(int x, int y) {
  std::lock_guard lock(m_mutex);
  Display* d = display();
  if (!d) return;
  // No source window and a root destination make x and y absolute, wherever the pointer was.
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  XSync(d, False);
}

}  // namespace glyphary
