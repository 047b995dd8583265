#include "native/asset_scope.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace glyphary {
namespace {

// The real path with every link and ".." resolved; "" when it does not exist.
std::string resolved(const std::string& path) {
  if (path.empty()) return {};
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

bool inside(const std::string& path, const std::string& dir) {
  if (dir == "/") return true;
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

}  // namespace

std::expected<void, std::string> AssetScope::allow(const std::string& dir) {
  if (dir.empty()) return std::unexpected(std::string("路径为空，无法加入允许访问的范围"));
  std::string real = resolved(dir);
  // A folder that does not exist yet is kept as written, so a later mount still works.
  if (real.empty()) real = dir;
  while (real.size() > 1 && real.back() == '/') real.pop_back();
  std::lock_guard lock(m_mutex);
  m_dirs.push_back(real);
  return {};
}

bool AssetScope::permits(const std::string& path) const {
  std::string real = resolved(path);
  if (real.empty()) return false;
  std::lock_guard lock(m_mutex);
  for (const auto& dir : m_dirs)
    if (inside(real, dir)) return true;
  return false;
}

}  // namespace glyphary
