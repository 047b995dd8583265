#include "platform/folders.h"

#include <glib.h>

#include <cstdlib>

namespace glyphary {

std::string home_dir() {
  const char* home = std::getenv("HOME");
  if (!home || !g_utf8_validate(home, -1, nullptr)) return "/";
  return home;
}

std::string temp_dir() {
  const char* tmp = std::getenv("TMPDIR");
  if (!tmp || !*tmp) return "/tmp";
  gchar* valid = g_utf8_make_valid(tmp, -1);
  std::string out(valid);
  g_free(valid);
  return out;
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace glyphary
