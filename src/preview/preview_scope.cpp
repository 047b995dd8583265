/*
 * Opens font files from the standard font folders or from the scope granted to the program. The
 * name must end in a font extension before either is asked.
 */
#include "preview/preview_scope.h"

#include <vector>

#include "platform/folders.h"

namespace glyphary {
namespace {

bool font_file_name(const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "/a.b/font" has no extension.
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
  // A folder that is refused is passed over, and the others still count.
  for (const std::string& dir : default_font_dirs(home)) (void)m_defaults.allow(dir);
}

std::expected<UniqueFd, Refusal> PreviewScope::open(const std::string& path) const {
  if (!font_file_name(path)) return std::unexpected(Refusal::Forbidden);
  auto file = m_defaults.open(path);
  // Only Forbidden moves on to the granted scope; any other failure in a default folder is the
  // answer.
  if (!file && file.error() == Refusal::Forbidden) return m_granted.open(path);
  return file;
}

}  // namespace glyphary
