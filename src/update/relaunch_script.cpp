#include "update/relaunch_script.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/spawn_settings.h"

extern char** environ;

namespace glyphary {
namespace {

// $0 the bundle, $1 this process's id, $2 the executable's name.
constexpr const char* kScript =
    "while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$0/Contents/MacOS/$2\"";

}  // namespace

std::expected<void, std::string> start_relaunch_script(const std::filesystem::path& bundle, const std::string& executable) {
  std::string bundle_path = bundle.native();
  std::string pid = std::to_string(::getpid());
  std::vector<char*> argv = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(kScript),
                             bundle_path.data(), pid.data(), const_cast<char*>(executable.c_str()), nullptr};
  SpawnSettings settings;
  // A session of its own, so it outlives this process; standard output may be the channel this
  // process answers on, so the script must not hold it.
  short flags = 0;
  posix_spawnattr_getflags(&settings.attributes, &flags);
  posix_spawnattr_setflags(&settings.attributes, flags | POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_addopen(&settings.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&settings.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  if (int error = ::posix_spawnp(&child, "sh", &settings.actions, &settings.attributes, argv.data(), environ);
      error != 0)
    return std::unexpected(os_error_text(error));
  // Not waited for: it ends only after this process, and whoever adopts it then reaps it.
  return {};
}

}  // namespace glyphary
