/*
 * Cleans up after a signal by way of a pipe: the handler writes the signal's number, and a
 * detached thread reads it, removes the folder and raises the signal again with its default
 * action.
 */
#include "app/termination_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/private_folder.h"

namespace glyphary {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int wake_pipe[2] = {-1, -1};

// Only what a signal handler may do: pass the signal's number on.
void note_signal(int number) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  (void)!::write(wake_pipe[1], &byte, 1);
  errno = saved;
}

void act_on_signals() {
  for (;;) {
    unsigned char byte = 0;
    ssize_t got = ::read(wake_pipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return;
    remove_fresh_private_dir();
    const int number = byte;
    ::signal(number, SIG_DFL);
    // raise signals the calling thread, so the signal must not be blocked in this one.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
  }
}

}  // namespace

void remove_fresh_folders_on_termination() {
  // A read end of 0 or more means an earlier call has set this up. The pipe and its reader come
  // before the handlers, which write to it.
  if (wake_pipe[0] >= 0 || ::pipe2(wake_pipe, O_CLOEXEC) != 0) return;
  std::thread(act_on_signals).detach();
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kSignals) ::sigaction(number, &action, nullptr);
}

}  // namespace glyphary
