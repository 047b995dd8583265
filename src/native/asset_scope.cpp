#include "native/asset_scope.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace glyphary {
namespace {

// The real path with every link and ".." resolved; "" when it does not exist (or has a zero byte,
// which would name a shorter path).
std::string resolved(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    errno = path.empty() ? ENOENT : EINVAL;
    return {};
  }
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

bool inside(const std::string& path, const std::string& dir) {
  if (dir == "/") return path.starts_with('/');
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

// Where an open descriptor really points, as the kernel sees it.
std::string path_of_descriptor(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX + 1];
  ssize_t n = readlink(link, target, PATH_MAX);
  if (n <= 0) return {};
  return std::string(target, static_cast<std::size_t>(n));
}

}  // namespace

std::expected<void, std::string> AssetScope::allow(const std::string& dir) {
  // An empty grant would name every file of the system.
  if (dir.empty()) return std::unexpected(std::string("路径为空，无法加入允许访问的范围"));
  // The system would read the path only up to the zero byte: a grant of some other folder.
  if (dir.find('\0') != std::string::npos) return std::unexpected(std::string("路径无效，无法加入允许访问的范围"));
  std::string real = resolved(dir);
  if (real.empty()) real = std::filesystem::path(dir).lexically_normal().string();
  while (real.size() > 1 && real.back() == '/') real.pop_back();
  std::lock_guard lock(m_mutex);
  m_dirs.push_back(real);
  return {};
}

bool AssetScope::inside_granted(const std::string& real_path) const {
  if (real_path.empty() || real_path[0] != '/') return false;
  std::lock_guard lock(m_mutex);
  for (const auto& dir : m_dirs)
    if (inside(real_path, dir)) return true;
  return false;
}

bool AssetScope::permits(const std::string& path) const { return inside_granted(resolved(path)); }

int AssetScope::open_permitted(const std::string& path) const {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  // Nothing outside the grant is opened at all: opening some devices has effects of its own.
  std::string before = resolved(path);
  if (before.empty()) return -1;  // errno from realpath: missing, or no way through
  if (!inside_granted(before)) {
    errno = EACCES;
    return -1;
  }
  // Non-blocking, so a named pipe in a granted folder cannot hang the caller.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  // Checked again on what was opened, in case a link changed in between.
  struct stat st;
  std::string real = path_of_descriptor(fd);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !inside_granted(real)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace glyphary
