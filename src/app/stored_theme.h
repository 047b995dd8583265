#pragma once
// The theme the user chose, as the page stored it in "client.json": read before window `main`
// exists, so the window's first frame already has the page's background.
#include <string>

#include "native/shell.h"

namespace glyphary {

// "light" or "dark" in the settings file `file`; System for "auto", anything else, or a file that
// is missing, not a regular file (a named pipe in its place never holds the start), unreadable,
// larger than 1 MiB or not JSON.
ThemeChoice stored_theme(const std::string& file);

}  // namespace glyphary
