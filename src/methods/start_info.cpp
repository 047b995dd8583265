#include "methods/start_info.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "config/identity.h"
#include "platform/folders.h"
#include "platform/utf8.h"
#include "platform/private_folder.h"

namespace glyphary {
namespace {

std::string valid_env(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  if (!value || !is_valid_utf8(value)) return otherwise;
  return value;
}

// The page keeps its log in "quillon-client" under this folder, so the folder is the program's
// private one and the log's folder is made private here before the page first writes to it.
// The page asks before every log write, so the usual case, the log's folder already there and
// ours, costs one look: inside our private folder no one else can swap it between looks.
std::string private_tmp() {
  auto dir = private_dir();
  if (!dir) return temp_dir();
  const std::string log_dir = join_path(*dir, "quillon-client");
  struct stat seen {};
  const bool ours = ::lstat(log_dir.c_str(), &seen) == 0 && S_ISDIR(seen.st_mode) && seen.st_uid == ::geteuid() &&
                    (seen.st_mode & 077) == 0;
  if (!ours) (void)private_subdir("quillon-client");
  return *dir;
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
