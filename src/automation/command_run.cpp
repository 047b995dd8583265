/*
 * Starts a command with both output streams on pipes, reads them until they end, then collects the
 * exit status. The parent's write ends are closed before reading, since a pipe ends only when its
 * last writer is gone. Waiting comes after reading, since a command blocked on a full pipe would
 * not exit.
 */
#include "automation/command_run.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"

extern char** environ;

namespace glyphary {
namespace {

class Pipe {
 public:
  Pipe() {
    if (::pipe2(m_ends, O_CLOEXEC) != 0) m_ends[0] = m_ends[1] = -1;
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool ok() const { return m_ends[0] >= 0; }
  int read_end() const { return m_ends[0]; }
  int write_end() const { return m_ends[1]; }
  void close_read() { close_end(0); }
  void close_write() { close_end(1); }

 private:
  void close_end(int which) {
    if (m_ends[which] >= 0) ::close(m_ends[which]);
    // The mark keeps the destructor from closing the number a second time, when it may already
    // belong to another file.
    m_ends[which] = -1;
  }
  int m_ends[2];
};

// Reads both pipes to their end; reading only one could leave the command blocked on the other.
void drain(Pipe& out_pipe, Pipe& err_pipe, CommandOutput& output) {
  pollfd fds[2] = {{out_pipe.read_end(), POLLIN, 0}, {err_pipe.read_end(), POLLIN, 0}};
  std::string* sinks[2] = {&output.out, &output.err};
  int open_count = 2;
  char buffer[16384];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not only POLLIN: a pipe whose writers are gone may report just POLLHUP,
      // and the read then gives 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      // End of file or a read error: poll skips negative descriptors, so this pipe drops out while
      // the other is still read.
      fds[i].fd = -1;
      --open_count;
    }
  }
}

}  // namespace

std::expected<CommandOutput, std::string> run_command(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::unexpected(os_error_text(EINVAL));
  Pipe out_pipe;
  Pipe err_pipe;
  if (!out_pipe.ok() || !err_pipe.ok()) return std::unexpected(os_error_text(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 stay open across exec, while the pipes' own descriptors close there.
  posix_spawn_file_actions_adddup2(&actions, out_pipe.write_end(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe.write_end(), 2);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (spawned != 0) return std::unexpected(os_error_text(spawned));

  out_pipe.close_write();
  err_pipe.close_write();
  CommandOutput output;
  drain(out_pipe, err_pipe, output);

  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  output.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return output;
}

}  // namespace glyphary
