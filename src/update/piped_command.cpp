/*
 * Runs a command, feeds it a text on standard input and collects its standard output up to a
 * limit, together with its exit status. Three pipes join parent and child; after the spawn the
 * parent drops the child's ends, because a pipe reports end of file only once no writer is left.
 * One poll loop then serves the pipes until all are closed, and only after that is the child
 * waited for. Small owning objects hold the descriptors, spawn settings and signal mask, so early
 * returns release them too.
 */
#include "update/piped_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/os_error.h"

extern char** environ;

namespace glyphary {
namespace {

// Owns both ends of a pipe. An end of -1 is closed or was never opened: poll skips it and
// close_end leaves it alone, so closing twice is harmless.
class Pipe {
 public:
  Pipe() {
    // With O_CLOEXEC the child keeps only its dup2 copies. If it inherited the write end of its
    // own input, it would never see that input end.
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
    m_ends[which] = -1;
  }
  int m_ends[2];
};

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
    // Without these flags the mask and the default set above are ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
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

// Holds SIGPIPE back on this thread only while the input is written, so a command that ends
// without reading it gives EPIPE instead of ending the program.
class HeldSigpipe {
 public:
  HeldSigpipe() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
  }
  ~HeldSigpipe() {
    // The blocked signal is still pending and would be delivered as soon as the old mask returns,
    // so it is consumed first. The zero timeout keeps this from waiting.
    if (m_raised) {
      const struct timespec zero{};
      while (sigtimedwait(&m_pipe, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
  }
  HeldSigpipe(const HeldSigpipe&) = delete;
  HeldSigpipe& operator=(const HeldSigpipe&) = delete;

  void raised() { m_raised = true; }

 private:
  sigset_t m_pipe;
  sigset_t m_previous;
  bool m_raised = false;
};

// Feeds the input and reads output and error at once, so the command never blocks on a full pipe.
void exchange(Pipe& in_pipe, Pipe& out_pipe, Pipe& err_pipe, const std::string& input, std::size_t out_limit,
              PipedOutput& output) {
  HeldSigpipe held;
  std::size_t written = 0;
  // With no input the command sees end of file at once. Otherwise writes must not block: poll
  // promises some room, not room for the whole rest, and a stuck write would stop the reading
  // below.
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
    // Any event counts, including POLLERR from a command that closed its input; the write then
    // fails and closes our end.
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
      // End of file or a real error: the end becomes -1, and the loop returns once all three are.
      if (got <= 0) {
        if (i == 1) out_pipe.close_read();
        else err_pipe.close_read();
        continue;
      }
      if (i == 2) continue;  // the command's complaints are not used; read only to keep it going
      // With a limit of 10 and 8 bytes kept, a read of 5 appends 2 and sets out_out_overflow's
      // flag; later reads are dropped but go on, so the command can finish.
      std::size_t room = out_limit - output.out.size();
      std::size_t count = static_cast<std::size_t>(got);
      if (count > room) output.out_overflow = true;
      output.out.append(buffer, count > room ? room : count);
    }
  }
}

}  // namespace

std::expected<PipedOutput, std::string> run_piped_command(const std::vector<std::string>& argv,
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
  // The error number is the return value here, not errno.
  if (int error = ::posix_spawnp(&pid, args[0], &settings.actions, &settings.attributes, args.data(), environ);
      error != 0)
    return std::unexpected(os_error_text(error));
  in_pipe.close_read();
  out_pipe.close_write();
  err_pipe.close_write();

  PipedOutput output;
  exchange(in_pipe, out_pipe, err_pipe, input, out_limit, output);

  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  // A command ended by a signal gives -1, which cannot be mistaken for an exit status.
  output.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return output;
}

}  // namespace glyphary
