#pragma once
// `list` and `stat`: what a folder holds and what one entry is, links followed. Neither fails:
// what cannot be examined is left out ([] or null).
#include <string>

#include "native/json.h"

namespace glyphary {

// Runs on: blocking pool. Array of [name, isDir, size, mtime] in the system's order.
Json list_dir(const std::string& dir);

// Runs on: blocking pool. {dir, size, mtime, mtimeMs} or null.
Json stat_path(const std::string& path);

}  // namespace glyphary
