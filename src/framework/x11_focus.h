#pragma once
// Keyboard focus as the X server sees it, for window `main` on an X11 display.
#include <gdk/gdk.h>

namespace glyphary {

// Main thread. Whether the keyboard goes to `window` (an X11 window). GTK's own idea of focus goes
// away while any key grab is active, and pressing the global shortcut is exactly such a grab, so
// the shortcut would never see the window focused.
bool x11_has_input_focus(GdkWindow* window);

}  // namespace glyphary
