#include "methods/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "methods/fail_errno.h"
#include "platform/fd_io.h"
#include "platform/unique_fd.h"

namespace glyphary {
namespace {

// Creates `dir` and every missing folder above it (0777 less the umask); an existing folder is
// fine, anything else in the way fails with the system's own error of that mkdir.
bool make_folders(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  if (const std::size_t slash = dir.find_last_not_of('/') == std::string::npos ? std::string::npos : dir.rfind('/', dir.find_last_not_of('/'));
      slash != std::string::npos && slash > 0) {
    if (!make_folders(dir.substr(0, slash))) return false;
  }
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  const int error = errno;
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;  // made meanwhile
  errno = error;
  return false;
}

// Unique within this process by the counter and across processes by the pid; the random part
// keeps a leftover of an earlier process with the same pid from colliding.
std::string unique_token() {
  static std::atomic<std::uint64_t> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  return std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
         std::to_string(random() % 1000000);
}

// Opens a temporary file of this write's own; overlapping writes never share one.
UniqueFd create_temporary(const std::string& path, std::string& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = temporary_name(path, unique_token());
    UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd || errno != EEXIST) return fd;
  }
  return UniqueFd();
}

}  // namespace

std::string temporary_name(const std::string& path, const std::string& unique) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  const std::string suffix = (unique.empty() ? "" : unique + ".") + "tmp~";
  if (dot != std::string::npos && dot > start) return path.substr(0, dot + 1) + suffix;
  return path + "." + suffix;
}

Reply write_text(const std::string& path, const std::string& text) {
  if (path.empty()) {
    errno = ENOENT;
    return fail_errno();
  }
  if (const std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
    if (!make_folders(path.substr(0, slash))) return fail_errno();
  }
  std::string temporary;
  UniqueFd fd = create_temporary(path, temporary);
  if (!fd) return fail_errno();
  // Nothing half-written ever takes the target's name: the data reaches the disk before the
  // rename, and a failed step removes the temporary file again.
  auto give_up = [&]() -> Reply {
    int error = errno;
    fd.reset();
    ::unlink(temporary.c_str());
    errno = error;
    return fail_errno();
  };
  if (!write_all(fd.get(), text) || ::fsync(fd.get()) != 0) return give_up();
  if (::close(fd.release()) != 0) return give_up();
  if (::rename(temporary.c_str(), path.c_str()) != 0) return give_up();
  return Json(true);
}

Json remove_file(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
  return Json(true);
}

}  // namespace glyphary
