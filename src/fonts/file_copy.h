#pragma once
// The system's file copy: a clone where the file system allows it, else the contents; then the
// permissions and times.
#include <expected>
#include <string>

namespace glyphary {

// Copies `source` to `target`, replacing what is at `target`. Fails with the error number.
std::expected<void, int> copy_file(const std::string& source, const std::string& target);

}  // namespace glyphary
