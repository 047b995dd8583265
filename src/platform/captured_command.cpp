/*
 * Starts a command with three pipes as its standard streams, pumps them from a single poll loop,
 * then reaps the process and returns what was collected. Waiting comes last because a command
 * stuck on a full output pipe would never exit. On an early return the pipe destructors close
 * whatever ends are still open.
 */
#include "platform/captured_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/os_error.h"
#include "platform/spawn_settings.h"

extern char** environ;

namespace glyphary {
namespace {

class Pipe {
 public:
  Pipe() {
    // Close-on-exec leaves the command only the copies made by dup2; holding a stray write end of
    // its own input, it would never see that input end.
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
  // The -1 makes a second close harmless, and poll skips negative descriptors, so a closed pipe
  // simply drops out of the loop.
  void close_end(int which) {
    if (m_ends[which] >= 0) ::close(m_ends[which]);
    m_ends[which] = -1;
  }
  int m_ends[2];
};

// Feeds the input and reads output and error at once, so the command never blocks on a full pipe.
// Each of output and error keeps at most `out_limit` bytes.
void exchange(Pipe& in_pipe, Pipe& out_pipe, Pipe& err_pipe, const std::string& input, std::size_t out_limit,
              CapturedOutput& output) {
  HeldSigpipe held;
  std::size_t written = 0;
  // Empty input is closed at once, so the command reads end of file. Otherwise writes must not
  // block: a large input could stall here while the command waits for its output to be read.
  if (input.empty()) in_pipe.close_write();
  else ::fcntl(in_pipe.write_end(), F_SETFL, ::fcntl(in_pipe.write_end(), F_GETFL) | O_NONBLOCK);

  char buffer[16384];
  for (;;) {
    pollfd fds[3] = {{in_pipe.write_end(), POLLOUT, 0},
                     {out_pipe.read_end(), POLLIN, 0},
                     {err_pipe.read_end(), POLLIN, 0}};
    if (fds[0].fd < 0 && fds[1].fd < 0 && fds[2].fd < 0) return;
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      // Closing our ends lets the command end instead of blocking on a pipe nobody reads.
      in_pipe.close_write();
      out_pipe.close_read();
      err_pipe.close_read();
      return;
    }
    // A reader that has gone is reported as POLLERR, so any event leads to the write, whose EPIPE
    // then closes the pipe.
    if (fds[0].fd >= 0 && fds[0].revents != 0) {
      ssize_t sent = ::write(fds[0].fd, input.data() + written, input.size() - written);
      if (sent > 0) written += static_cast<std::size_t>(sent);
      if (sent < 0 && errno == EPIPE) held.raised();
      bool failed = sent < 0 && errno != EINTR && errno != EAGAIN;
      if (failed || written == input.size()) in_pipe.close_write();
    }
    for (int i = 1; i < 3; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        if (i == 1) out_pipe.close_read();
        else err_pipe.close_read();
        continue;
      }
      std::string& sink = i == 1 ? output.out : output.err;
      // Cannot wrap, as the sink never grows past the limit. With a limit of 10 and 8 bytes held,
      // a read of 5 keeps 2 and drops 3.
      std::size_t room = out_limit - sink.size();
      std::size_t count = static_cast<std::size_t>(got);
      if (count > room && i == 1) output.out_overflow = true;
      sink.append(buffer, count > room ? room : count);
    }
  }
}

}  // namespace

std::expected<CapturedOutput, std::string> run_captured_command(const std::vector<std::string>& argv,
                                                          const std::string& input, std::size_t out_limit) {
  if (argv.empty()) return std::unexpected(os_error_text(EINVAL));
  Pipe in_pipe, out_pipe, err_pipe;
  if (!in_pipe.ok() || !out_pipe.ok() || !err_pipe.ok()) return std::unexpected(os_error_text(errno));

  SpawnSettings settings;
  posix_spawn_file_actions_adddup2(&settings.actions, in_pipe.read_end(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&settings.actions, out_pipe.write_end(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&settings.actions, err_pipe.write_end(), STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  if (int error = ::posix_spawnp(&pid, args[0], &settings.actions, &settings.attributes, args.data(), environ);
      error != 0)
    return std::unexpected(os_error_text(error));
  // If a write end stayed open here, the reads would never report end of file and `exchange` would
  // not return.
  in_pipe.close_read();
  out_pipe.close_write();
  err_pipe.close_write();

  CapturedOutput output;
  exchange(in_pipe, out_pipe, err_pipe, input, out_limit, output);

  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  output.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return output;
}

}  // namespace glyphary
