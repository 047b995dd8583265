#include "platform/inherited_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>

#include "platform/os_error.h"
#include "platform/spawn_settings.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace glyphary {
namespace {

using Steady = std::chrono::steady_clock;

// A command no longer waited for is reaped when it ends, so no zombie stays.
void reap_later(pid_t pid) {
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::expected<int, std::string> run_inherited_command(const std::vector<std::string>& argv, const CommandWait& wait,
                                                      const std::optional<std::string>& input) {
  if (argv.empty()) return std::unexpected(os_error_text(ENOENT));
  const Steady::time_point end = Steady::now() + wait.deadline;
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  SpawnSettings settings;
  // A group of its own: what the command starts and waits for goes with it at the deadline.
  short flags = 0;
  posix_spawnattr_getflags(&settings.attributes, &flags);
  posix_spawnattr_setflags(&settings.attributes, flags | POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&settings.attributes, 0);
  UniqueFd read_end, write_end;
  if (input) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
    read_end = UniqueFd(ends[0]);
    write_end = UniqueFd(ends[1]);
    ::fcntl(write_end.get(), F_SETFL, ::fcntl(write_end.get(), F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_adddup2(&settings.actions, read_end.get(), STDIN_FILENO);
  }
  pid_t pid = 0;
  if (int error = posix_spawnp(&pid, args[0], &settings.actions, &settings.attributes, args.data(), environ); error != 0)
    return std::unexpected(os_error_text(error));
  read_end.reset();
  // Readable once the command has ended; without it (an old kernel) the wait polls.
  UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

  std::optional<HeldSigpipe> held;
  if (input) held.emplace();
  std::size_t written = 0;
  for (;;) {
    if (write_end && input && written == input->size()) write_end.reset();  // the command sees the end of its input
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid) return exit_status(status);
    if (reaped < 0 && errno != EINTR) return std::unexpected(os_error_text(errno));
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Steady::now()).count();
    if (left <= 0) break;
    pollfd fds[2] = {{ended.get(), POLLIN, 0}, {write_end.get(), POLLOUT, 0}};
    const int timeout = static_cast<int>(std::min<long long>(left, ended ? 60000 : 20));
    if (::poll(fds, 2, timeout) < 0 && errno != EINTR) return std::unexpected(os_error_text(errno));
    if (write_end && fds[1].revents != 0) {
      const ssize_t sent = ::write(write_end.get(), input->data() + written, input->size() - written);
      if (sent > 0) written += static_cast<std::size_t>(sent);
      else if (sent < 0 && errno != EINTR && errno != EAGAIN) {
        // The command stopped reading: it is left to end by itself.
        const int error = errno;
        if (error == EPIPE) held->raised();
        write_end.reset();
        reap_later(pid);
        return std::unexpected(os_error_text(error));
      }
    }
  }

  if (wait.at_deadline == AtDeadline::Leave) {
    reap_later(pid);
    return kStillRunning;
  }
  // The unreaped leader keeps the group's number from being reused until it is reaped here.
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return std::unexpected(os_error_text(ETIMEDOUT));
}

}  // namespace glyphary
