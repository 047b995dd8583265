#pragma once
// `writeText` (replace a file in one step) and `remove` (delete a file, never a folder).
#include <string>

#include "native/json.h"

namespace glyphary {

// Runs on: blocking pool. Writes `text` to a temporary file of its own next to `path`, flushes
// it to disk and renames it over `path`; fails with the system's text of the failed step.
Reply write_text(const std::string& path, const std::string& text);

// Runs on: blocking pool. Deletes the file `path`; every outcome answers true.
Json remove_file(const std::string& path);

// The temporary name of one write: the last component's extension (the part after its last "."
// that is not its first character) replaced by `unique` + ".tmp~", or `unique` + ".tmp~"
// appended after a "." when it has none. With an empty `unique`: client.json -> client.tmp~.
std::string temporary_name(const std::string& path, const std::string& unique);

}  // namespace glyphary
