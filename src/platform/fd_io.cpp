/*
 * Repeats write() until the whole text is out; empty text succeeds without a call, and a zero-byte
 * write becomes EIO instead of looping forever.
 */
#include "platform/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace glyphary {

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    if (wrote == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace glyphary
