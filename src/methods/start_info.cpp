#include "methods/start_info.h"

#include <glib.h>

#include <cstdlib>

#include "config/identity.h"
#include "platform/folders.h"
#include "platform/private_folder.h"

namespace glyphary {
namespace {

std::string valid_env(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  if (!value || !g_utf8_validate(value, -1, nullptr)) return otherwise;
  return value;
}

// The page keeps its log in "quillon-client" under this folder, so the folder is the program's
// private one and the log's folder is made private here before the page first writes to it.
std::string private_tmp() {
  if (auto dir = private_dir()) {
    (void)private_subdir("quillon-client");
    return *dir;
  }
  return temp_dir();
}

}  // namespace

Json start_info() {
  return Json{
      {"home", home_dir()},
      {"support", support_dir()},
      {"tmp", private_tmp()},
      {"version", identity::kVersion},
      {"platform", "linux"},
      {"dev", false},
      {"local", valid_env("LOCALAPPDATA", "")},
      {"windir", valid_env("windir", "C:\\Windows")},
  };
}

}  // namespace glyphary
