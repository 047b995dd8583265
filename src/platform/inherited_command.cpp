#include "platform/inherited_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <thread>

#include "platform/fd_io.h"
#include "platform/os_error.h"
#include "platform/spawn_settings.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace glyphary {
namespace {

// Writes everything to the pipe; false with errno set when the command stopped reading.
bool feed(int fd, const std::string& input) {
  HeldSigpipe held;
  if (write_all(fd, input)) return true;
  int error = errno;
  if (error == EPIPE) held.raised();
  errno = error;
  return false;
}

}  // namespace

std::expected<int, std::string> run_inherited_command(const std::vector<std::string>& argv,
                                            const std::optional<std::string>& input) {
  if (argv.empty()) return std::unexpected(os_error_text(ENOENT));
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  SpawnSettings settings;
  UniqueFd read_end, write_end;
  if (input) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
    read_end = UniqueFd(ends[0]);
    write_end = UniqueFd(ends[1]);
    posix_spawn_file_actions_adddup2(&settings.actions, read_end.get(), STDIN_FILENO);
  }
  pid_t pid = 0;
  if (int error = posix_spawnp(&pid, args[0], &settings.actions, &settings.attributes, args.data(), environ); error != 0)
    return std::unexpected(os_error_text(error));
  read_end.reset();

  if (input) {
    if (!feed(write_end.get(), *input)) {
      std::string text = os_error_text(errno);
      // Not waited for: the command is left to end by itself; reap it so no zombie stays.
      write_end.reset();
      std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
      return std::unexpected(text);
    }
    write_end.reset();  // the command sees the end of its input
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace glyphary
