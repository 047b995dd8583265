#include "methods/file_reading.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "methods/fail_errno.h"
#include "platform/unique_fd.h"
#include "platform/folders.h"

namespace glyphary {
namespace {

// First buffer when the file's size says nothing (pipes, /proc, devices); it grows with the data.
constexpr std::size_t kUnknownSizeStart = 64 * 1024;
// One answer never carries more than this; a longer range is refused rather than risking the
// process's memory on a device that never ends.
constexpr std::uint64_t kMaxReplyBytes = std::uint64_t(1) << 30;

// Reads until `buffer` is full or the file ends; false with errno on a failed read.
bool fill(int fd, unsigned char* buffer, std::size_t want, std::size_t& got) {
  got = 0;
  while (got < want) {
    ssize_t n = ::read(fd, buffer + got, want - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Opens `path` for reading only when it is a regular file: a named pipe would wait for a writer
// and a device may never end. Non-blocking, so the open itself never waits; false with errno.
UniqueFd open_regular(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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

}  // namespace

std::string base64_encode(const unsigned char* bytes, std::size_t size) {
  std::string out;
  if (size == 0) return out;
  out.resize(4 * ((size + 2) / 3) + 1);  // EVP_EncodeBlock writes a final NUL
  auto* target = reinterpret_cast<unsigned char*>(out.data());
  std::size_t written = 0;
  // EVP_EncodeBlock takes an int length: encode in large slices that are multiples of 3.
  constexpr std::size_t kSlice = std::size_t(3) << 28;
  while (size > 0) {
    std::size_t part = std::min(size, kSlice);
    written += static_cast<std::size_t>(EVP_EncodeBlock(target + written, bytes, static_cast<int>(part)));
    bytes += part;
    size -= part;
  }
  out.resize(written);
  return out;
}

Reply read_range(const std::string& path, std::uint64_t offset, std::uint64_t length) {
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;  // the system would read a shorter path
    return fail_errno();
  }
  UniqueFd fd = open_regular(path);
  if (!fd) return fail_errno();
  // The position is an off_t: past its range the system refuses it, as it would any bad offset.
  if (::lseek(fd.get(), offset > std::uint64_t(LLONG_MAX) ? -1 : static_cast<off_t>(offset), SEEK_SET) < 0) {
    if (offset > std::uint64_t(LLONG_MAX)) errno = EINVAL;
    return fail_errno();
  }
  if (length == 0) return Json(std::string());

  // Size the buffer by what the file holds past the offset, never blindly by `length`.
  struct stat st;
  std::uint64_t expected = kUnknownSizeStart;
  if (fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    expected = size > offset ? size - offset : 0;
  }
  // One spare byte beyond the expected end shows the end of the file without a second buffer.
  std::uint64_t capacity = std::min(length, expected + 1);
  std::unique_ptr<unsigned char[]> buffer;
  std::size_t total = 0;
  for (;;) {
    if (capacity > kMaxReplyBytes) {
      errno = ENOMEM;
      return fail_errno();
    }
    std::unique_ptr<unsigned char[]> grown(new (std::nothrow) unsigned char[capacity]);
    if (!grown) {
      errno = ENOMEM;
      return fail_errno();
    }
    if (total) std::copy_n(buffer.get(), total, grown.get());
    buffer = std::move(grown);
    std::size_t got = 0;
    if (!fill(fd.get(), buffer.get() + total, capacity - total, got)) return fail_errno();
    total += got;
    // A short fill means the end of the file; a full one may mean the file grew meanwhile.
    if (total < capacity || capacity == length) break;
    capacity = std::min(length, capacity * 2);
  }
  return Json(base64_encode(buffer.get(), total));
}

Json read_text(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return Json();
  UniqueFd fd = open_regular(path);
  if (!fd) return Json();
  struct stat st;
  std::size_t hint = 0;
  if (fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) hint = static_cast<std::size_t>(st.st_size);
  std::string text;
  text.resize(hint + 1);  // one spare byte shows the end without a second pass
  std::size_t total = 0;
  for (;;) {
    if (total == text.size()) text.resize(std::max<std::size_t>(text.size() * 2, kUnknownSizeStart));
    ssize_t n = ::read(fd.get(), text.data() + total, text.size() - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Json();
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  text.resize(total);
  if (!is_valid_utf8(text)) return Json();
  return Json(std::move(text));
}

}  // namespace glyphary
