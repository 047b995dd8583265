#include "update/relaunch_script.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os_error.h"

extern char** environ;

namespace glyphary {
namespace {

// $0 the bundle, $1 this process's id, $2 the executable's name.
constexpr const char* kScript =
    "while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$0/Contents/MacOS/$2\"";

class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    // Standard output may be the channel this process answers on; the script must not hold it.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

}  // namespace

std::expected<void, std::string> start_relaunch_script(const RunningBundle& bundle) {
  std::string bundle_path = bundle.bundle.native();
  std::string pid = std::to_string(::getpid());
  std::vector<char*> argv = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(kScript),
                             bundle_path.data(), pid.data(), const_cast<char*>(bundle.executable.c_str()), nullptr};
  SpawnSettings settings;
  pid_t child = 0;
  if (int error = ::posix_spawnp(&child, "sh", &settings.actions, &settings.attributes, argv.data(), environ);
      error != 0)
    return std::unexpected(os_error_text(error));
  // Not waited for: it ends only after this process, and whoever adopts it then reaps it.
  return {};
}

}  // namespace glyphary
