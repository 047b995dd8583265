#include "methods/file_writing.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <unordered_set>

#include "methods/fail_errno.h"
#include "platform/fd_io.h"
#include "platform/unique_fd.h"

namespace glyphary {
namespace {

// Creates `dir` and every missing folder above it (0777 less the umask); an existing folder is
// fine. Goes up only when a folder is missing, so anything else in the way fails with the error of
// the mkdir that met it: a file two levels up gives "Not a directory", as the system says.
bool make_folders(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  if (errno == ENOENT) {
    const std::size_t end = dir.find_last_not_of('/');
    const std::size_t slash = end == std::string::npos ? std::string::npos : dir.rfind('/', end);
    if (slash != std::string::npos && slash > 0) {
      if (!make_folders(dir.substr(0, slash))) return false;
      if (::mkdir(dir.c_str(), 0777) == 0) return true;
    }
  }
  const int error = errno;
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;  // there already, or made meanwhile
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

// The writer's pid in a token made by unique_token; nothing when `token` is not one.
std::optional<pid_t> token_pid(std::string_view token) {
  int parts = 0;
  std::size_t start = 0;
  pid_t pid = 0;
  while (start <= token.size()) {
    const std::size_t dash = std::min(token.find('-', start), token.size());
    const std::string_view part = token.substr(start, dash - start);
    if (part.empty() || part.size() > 20 || part.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    if (parts == 0) {
      if (part.size() > 9) return std::nullopt;
      pid = static_cast<pid_t>(std::stoi(std::string(part)));
    }
    ++parts;
    start = dash + 1;
  }
  if (parts != 3 || pid <= 0) return std::nullopt;
  return pid;
}

// Temporary files that writers killed before their rename left in the folder of `path`: each
// write has a name of its own, so nothing else would ever take them away. A file of a writer that
// still runs (this process included) is left to it. One pass per folder and process keeps folders
// of many files from being listed at every write.
void remove_leftovers(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  static std::mutex mutex;
  static std::unordered_set<std::string> cleaned;
  {
    std::lock_guard lock(mutex);
    if (!cleaned.insert(folder).second) return;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing.get())) {
    std::string_view name = entry->d_name;
    if (!name.ends_with(".tmp~")) continue;
    name.remove_suffix(5);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) continue;
    std::optional<pid_t> pid = token_pid(name.substr(dot + 1));  // "<stem>.<pid>-<n>-<r>.tmp~"
    if (!pid || *pid == ::getpid()) continue;
    if (::kill(*pid, 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(dirfd(listing.get()), entry->d_name, 0);
  }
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
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return fail_errno();
  }
  if (const std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
    if (!make_folders(path.substr(0, slash))) return fail_errno();
  }
  remove_leftovers(path);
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
  if (!path.empty() && path.find('\0') == std::string::npos) ::unlink(path.c_str());
  return Json(true);
}

}  // namespace glyphary
