#pragma once
// Whole writes on a file descriptor.
#include <string>

namespace glyphary {

// Writes all of `text`, resuming after short writes and interruptions; false with errno set.
bool write_all(int fd, const std::string& text);

}  // namespace glyphary
