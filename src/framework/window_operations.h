#pragma once
// The window operations the page is granted ("plugin:window|<operation>"): moving, maximising,
// minimising and closing window `main`, and the read-only queries.
#include <gtk/gtk.h>

#include <string>

#include "native/json.h"

namespace glyphary {

// Main thread. Runs `operation` on `window`; null for an action, the answer for a query, null for
// an operation it does not know or when `window` is gone (null).
Json run_window_operation(GtkWindow* window, const std::string& operation);

}  // namespace glyphary
