#pragma once
// The colour window `main` and its web view show where the page has not painted (before its first
// frame at start): the page's own background in the scheme the theme gives, so a dark start is
// dark from the first frame.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "native/shell.h"

namespace glyphary {

// Main thread. Dark for Dark, and for System when GTK prefers dark (settings.ini, XSETTINGS).
bool theme_is_dark(ThemeChoice choice);

// Main thread. Paints the window's and the view's background for `choice`.
void paint_window_background(GtkWindow* window, WebKitWebView* view, ThemeChoice choice);

}  // namespace glyphary
