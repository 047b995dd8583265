#include "methods/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <thread>

#include "methods/fail_errno.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace glyphary {
namespace {

class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The child starts with no blocked signal and the default SIGPIPE, whatever this thread has.
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Writes everything to the pipe with SIGPIPE held back on this thread only, so a command that
// ends without reading gives EPIPE instead of ending the program.
bool feed(int fd, const std::string& input) {
  sigset_t pipe, previous;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  const char* data = input.data();
  std::size_t left = input.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  int error = errno;
  if (!ok && error == EPIPE) {
    // Take the SIGPIPE this write raised before the mask is restored.
    const struct timespec zero{};
    while (sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return ok;
}

}  // namespace

std::expected<int, std::string> run_command(const std::vector<std::string>& argv,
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
