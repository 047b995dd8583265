#pragma once
// Reading a file that may be anything: a named pipe waits for a writer in open() and a device may
// never end, so only a regular file is read, and its open never waits.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/unique_fd.h"

namespace glyphary {

// `path` opened for reading when it is a regular file (symbolic links followed); otherwise
// nothing, with errno set (EISDIR for a folder, EINVAL for any other kind of entry).
UniqueFd open_regular_file(const std::string& path);

// The whole content of the regular file `path` when it holds at most `limit` bytes; nothing when
// it is missing, not a regular file, unreadable or longer.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit);

}  // namespace glyphary
