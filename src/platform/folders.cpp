/*
 * Derives the user's folders from environment variables, with a fallback for each.
 */
#include "platform/folders.h"

#include <cstdlib>

#include "platform/utf8.h"

namespace glyphary {

std::string home_dir() {
  const char* home = std::getenv("HOME");
  if (!home || !is_valid_utf8(home)) return "/";
  return home;
}

std::string support_dir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // An empty value fails the '/' test too, so it counts as unset.
  if (data && data[0] == '/' && is_valid_utf8(data)) return data;
  return join_path(home_dir(), ".local/share");
}

std::string temp_dir() {
  const char* tmp = std::getenv("TMPDIR");
  if (!tmp || !*tmp) return "/tmp";
  return lossy_utf8(tmp);
}

std::string join_path(const std::string& dir, const std::string& name) {
  // With the home fallback "/", joining ".local/share" gives "/.local/share", not
  // "//.local/share".
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace glyphary
