#include "methods/start_info.h"

#include <glib.h>

#include <cstdlib>

#include "config/identity.h"
#include "platform/folders.h"

namespace glyphary {
namespace {

std::string valid_env(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  if (!value || !g_utf8_validate(value, -1, nullptr)) return otherwise;
  return value;
}

}  // namespace

Json start_info() {
  return Json{
      {"home", home_dir()},
      {"support", support_dir()},
      {"tmp", temp_dir()},
      {"version", identity::kVersion},
      {"platform", "linux"},
      {"dev", false},
      {"local", valid_env("LOCALAPPDATA", "")},
      {"windir", valid_env("windir", "C:\\Windows")},
  };
}

}  // namespace glyphary
