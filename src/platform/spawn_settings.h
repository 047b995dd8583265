#pragma once
// What every external command is started with, and SIGPIPE held back while we feed one.
#include <signal.h>
#include <spawn.h>

#include <cerrno>
#include <ctime>

namespace glyphary {

// File actions and attributes for posix_spawnp: the child starts with no blocked signal and the
// default SIGPIPE, whatever the spawning thread has.
class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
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
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Holds SIGPIPE back on this thread only while a command's input is written, so a command that
// ends without reading it gives EPIPE instead of ending the program.
class HeldSigpipe {
 public:
  HeldSigpipe() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
  }
  ~HeldSigpipe() {
    if (m_raised) {
      // Take the SIGPIPE the write raised before the mask is restored.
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

}  // namespace glyphary
