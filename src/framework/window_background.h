#pragma once
// The colours window `main` and its page show before the page has its theme: the window and the
// web view paint the page's background in the scheme the theme gives, and the page starts in that
// scheme with the host's palettes, so neither a dark nor a light start passes through the other
// colour on its way to the first painted page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "native/shell.h"

namespace glyphary {

// Main thread. Dark for Dark, and for System when the system theme is dark (system_theme.h).
bool theme_is_dark(ThemeChoice choice);

// Main thread. Paints the window's and the view's background for `choice`.
void paint_window_background(GtkWindow* window, WebKitWebView* view, ThemeChoice choice);

// Main thread. Lays the host's palettes over every page of `content` (they apply only under the
// scheme numbers 2 and 4) and starts the next page loaded in the scheme of `choice` instead of its
// default "1"; the host's own theme event later sets the same number. Called again at each change
// of theme, it replaces the starting scheme.
void start_page_in_theme(WebKitUserContentManager* content, ThemeChoice choice);

}  // namespace glyphary
