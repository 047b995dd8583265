#include "preview/preview_scope.h"

#include <cerrno>
#include <vector>

#include "platform/folders.h"

namespace glyphary {
namespace {

bool font_file_name(const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc";
}

}  // namespace

std::vector<std::string> default_font_dirs(const std::string& home) {
  return {"/usr/share/fonts", "/usr/local/share/fonts", join_path(home, ".local/share/fonts"), join_path(home, ".fonts")};
}

PreviewScope::PreviewScope(const AssetScope& granted, const std::string& home) : m_granted(granted) {
  for (const std::string& dir : default_font_dirs(home)) (void)m_defaults.allow(dir);
}

bool PreviewScope::folder_in_scope(const std::string& dir) const {
  return !dir.empty() && (m_defaults.permits(dir) || m_granted.permits(dir));
}

std::expected<int, int> PreviewScope::open(const std::string& path) const {
  if (!font_file_name(path)) return std::unexpected(403);
  int fd = m_defaults.open_permitted(path);
  if (fd < 0 && errno == EACCES) fd = m_granted.open_permitted(path);
  if (fd >= 0) return fd;
  // Only a file missing inside the scope is "not found"; nothing is told about others.
  const bool missing = errno == ENOENT || errno == ENOTDIR;
  std::size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
  return std::unexpected(missing && folder_in_scope(parent) ? 404 : 403);
}

}  // namespace glyphary
