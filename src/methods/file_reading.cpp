#include "methods/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>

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

// Reads up to `length` bytes at `offset` into `out`, sizing the buffer by what the file holds past
// the offset (`size`, from fstat), never blindly by `length`; `spent` counts the bytes every range
// of one answer has reserved. False with errno.
bool read_at(int fd, std::uint64_t offset, std::uint64_t length, std::uint64_t size, std::uint64_t& spent,
             Json::binary_t& out) {
  if (offset > std::uint64_t(LLONG_MAX)) {
    errno = EINVAL;  // the position is an off_t: past its range the system refuses it
    return false;
  }
  out.clear();
  if (length == 0) return true;
  std::uint64_t expected = size == 0 ? kUnknownSizeStart : size > offset ? size - offset : 0;
  // One spare byte beyond the expected end shows the end of the file without a second buffer.
  std::uint64_t capacity = std::min(length, expected + 1);
  std::size_t total = 0;
  std::uint64_t reserved = 0;  // this range's share of `spent`
  for (;;) {
    if (capacity > kMaxReplyBytes || spent - reserved + capacity > kMaxReplyBytes) {
      errno = ENOMEM;
      return false;
    }
    spent += capacity - reserved;
    reserved = capacity;
    try {
      out.resize(capacity);
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      return false;
    }
    while (total < capacity) {
      std::uint64_t at = offset + total;
      if (at > std::uint64_t(LLONG_MAX)) break;  // nothing lies past the largest position
      ssize_t n = ::pread(fd, out.data() + total, capacity - total, static_cast<off_t>(at));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) break;
      total += static_cast<std::size_t>(n);
    }
    // A short fill means the end of the file; a full one may mean the file grew meanwhile.
    if (total < capacity || capacity == length) break;
    capacity = std::min(length, capacity * 2);
  }
  out.resize(total);
  return true;
}

std::uint64_t size_of(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) return static_cast<std::uint64_t>(st.st_size);
  return 0;
}

UniqueFd open_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;  // the system would read a shorter path
    return UniqueFd();
  }
  return open_regular(path);
}

// Adds what `ranges` of a file of `size` bytes (0: unknown) may take of one answer to `planned`;
// false with errno for an offset past any position or when the answer would grow past its limit.
bool plan(std::uint64_t size, const std::vector<ByteRange>& ranges, std::uint64_t& planned) {
  for (const ByteRange& r : ranges) {
    if (r.offset > std::uint64_t(LLONG_MAX)) {
      errno = EINVAL;
      return false;
    }
    std::uint64_t expected = size == 0 ? kUnknownSizeStart : size > r.offset ? size - r.offset : 0;
    planned += std::min(r.length, std::min(expected + 1, kMaxReplyBytes + 1));
    if (planned > kMaxReplyBytes) {
      errno = ENOMEM;
      return false;
    }
  }
  return true;
}

// Appends the bytes of every range to `list`, in order; false with errno.
bool read_all(int fd, std::uint64_t size, const std::vector<ByteRange>& ranges, std::uint64_t& spent, Json& list) {
  for (const ByteRange& r : ranges) {
    Json::binary_t bytes;
    if (!read_at(fd, r.offset, r.length, size, spent, bytes)) return false;
    list.push_back(Json::binary(std::move(bytes)));
  }
  return true;
}

}  // namespace

Reply read_range(const std::string& path, std::uint64_t offset, std::uint64_t length) {
  UniqueFd fd = open_path(path);
  if (!fd) return fail_errno();
  std::uint64_t spent = 0;
  Json::binary_t bytes;
  if (!read_at(fd.get(), offset, length, length ? size_of(fd.get()) : 0, spent, bytes)) return fail_errno();
  return Json::binary(std::move(bytes));
}

Reply read_ranges(const std::string& path, const std::vector<ByteRange>& ranges) {
  if (ranges.size() > kMaxRanges) {
    errno = E2BIG;
    return fail_errno();
  }
  UniqueFd fd = open_path(path);
  if (!fd) return fail_errno();
  const std::uint64_t size = size_of(fd.get());
  std::uint64_t planned = 0;
  if (!plan(size, ranges, planned)) return fail_errno();
  Json list = Json::array();
  std::uint64_t spent = 0;
  if (!read_all(fd.get(), size, ranges, spent, list)) return fail_errno();
  return list;
}

Reply read_files(const std::vector<FileRanges>& files) {
  std::size_t count = 0;
  for (const FileRanges& file : files) count += file.ranges.size();
  if (files.size() > kMaxFiles || count > kMaxRanges) {
    errno = E2BIG;
    return fail_errno();
  }
  // Every file is opened and the whole answer planned before any byte is read.
  std::vector<UniqueFd> fds;
  std::vector<std::uint64_t> sizes;
  fds.reserve(files.size());
  sizes.reserve(files.size());
  std::uint64_t planned = 0;
  for (const FileRanges& file : files) {
    UniqueFd fd = open_path(file.path);
    if (!fd) return fail_errno();
    sizes.push_back(size_of(fd.get()));
    if (!plan(sizes.back(), file.ranges, planned)) return fail_errno();
    fds.push_back(std::move(fd));
  }
  Json list = Json::array();
  std::uint64_t spent = 0;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!read_all(fds[i].get(), sizes[i], files[i].ranges, spent, list)) return fail_errno();
  return list;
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
