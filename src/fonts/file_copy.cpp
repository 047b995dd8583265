/*
 * Copies one regular file through open descriptors: the source is checked, the target opened, and
 * the data written before mode and times are set and the result is flushed to disk. When the copy
 * fails after the target was opened, the target stays behind for the caller to remove.
 */
#include "fonts/file_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"

namespace glyphary {

namespace {

std::expected<void, int> copy_contents(int in, int out) {
  // A failed clone moves no file offset, so the loop below still starts at the first byte.
  if (::ioctl(out, FICLONE, in) == 0) return {};
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(errno);
    if (got == 0) return {};
    // write may take fewer bytes than asked, so the remainder is offered again until the block is
    // out.
    for (ssize_t written = 0; written < got;) {
      ssize_t put = ::write(out, buffer + written, static_cast<std::size_t>(got - written));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return std::unexpected(errno);
      written += put;
    }
  }
}

}  // namespace

std::expected<void, int> copy_file(const std::string& source, const std::string& target) {
  // O_NONBLOCK: opening a pipe must not wait for a writer; only regular files are copied.
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (in.get() < 0) return std::unexpected(errno);
  struct stat info {};
  // Asking the open descriptor, not the path, describes the very file that will be read.
  if (::fstat(in.get(), &info) != 0) return std::unexpected(errno);
  if (S_ISDIR(info.st_mode)) return std::unexpected(EISDIR);
  if (!S_ISREG(info.st_mode)) return std::unexpected(EINVAL);
  // O_NOFOLLOW: a link planted under the target's name must not redirect the write.
  UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return std::unexpected(errno);
  if (auto copied = copy_contents(in.get(), out.get()); !copied) return copied;
  ::fchmod(out.get(), info.st_mode & 07777);
  // Set after the data, since writing would change the modification time again.
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ::futimens(out.get(), times);
  if (::fsync(out.get()) != 0) return std::unexpected(errno);
  return {};
}

}  // namespace glyphary
