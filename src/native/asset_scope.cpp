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

// The real path with every link and ".." resolved, or the errno of why there is none (a zero
// byte would name a shorter path).
std::expected<std::string, int> resolved(const std::string& path) {
  if (path.empty()) return std::unexpected(ENOENT);
  if (path.find('\0') != std::string::npos) return std::unexpected(EINVAL);
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::unexpected(errno);
  return std::string(real.get());
}

// The folder `path` names its entry in: "/" for "/x", "" when it names none.
std::string parent_folder(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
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
  auto found = resolved(dir);
  std::string real = found ? *found : std::filesystem::path(dir).lexically_normal().string();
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

bool AssetScope::permits(const std::string& path) const {
  auto real = resolved(path);
  return real && inside_granted(*real);
}

Refusal AssetScope::refusal_for(const std::string& path, int error) const {
  const bool missing = error == ENOENT || error == ENOTDIR;
  return missing && permits(parent_folder(path)) ? Refusal::NotFound : Refusal::Forbidden;
}

std::expected<UniqueFd, Refusal> AssetScope::open(const std::string& path) const {
  // Nothing outside the grant is opened at all: opening some devices has effects of its own.
  auto before = resolved(path);
  if (!before) return std::unexpected(refusal_for(path, before.error()));
  if (!inside_granted(*before)) return std::unexpected(Refusal::Forbidden);
  // Non-blocking, so a named pipe in a granted folder cannot hang the caller.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return std::unexpected(refusal_for(path, errno));
  // Checked again on what was opened, in case a link changed in between.
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !inside_granted(path_of_descriptor(fd.get())))
    return std::unexpected(Refusal::Forbidden);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace glyphary
