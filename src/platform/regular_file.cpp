#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace glyphary {

UniqueFd open_regular_file(const std::string& path) {
  // Non-blocking, so the open itself never waits; no controlling terminal from a link to a tty.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return fd;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return UniqueFd();
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return UniqueFd();
  }
  // Reads of a regular file never block; clearing the flag keeps them plain.
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit) {
  UniqueFd fd = open_regular_file(path);
  if (!fd) return std::nullopt;
  // One byte past the limit tells a file that is too long without reading the rest of it.
  std::string text(limit + 1, '\0');
  std::size_t total = 0;
  while (total < text.size()) {
    ssize_t n = ::read(fd.get(), text.data() + total, text.size() - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  if (total > limit) return std::nullopt;
  text.resize(total);
  return text;
}

}  // namespace glyphary
