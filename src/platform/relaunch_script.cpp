#include "platform/relaunch_script.h"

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

// $0 the program, $1 this process's id.
constexpr const char* kScript = "while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$0\"";

}  // namespace

std::expected<void, std::string> start_after_exit(const std::string& program) {
  std::string target = program;
  std::string pid = std::to_string(::getpid());
  std::vector<char*> argv = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(kScript),
                             target.data(), pid.data(), nullptr};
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

std::expected<void, std::string> start_relaunch_script(const std::filesystem::path& bundle, const std::string& executable) {
  return start_after_exit((bundle / "Contents" / "MacOS" / executable).native());
}

}  // namespace glyphary
