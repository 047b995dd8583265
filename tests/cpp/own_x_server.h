#pragma once
// An X server of the test's own (Xvfb), for tests that need real X11 behind GTK, and the main
// loop pumped while a test waits for what it watches.
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace glyphary {

// Starts Xvfb with one screen of `screen` and points DISPLAY at it; with `end_with_last_client`
// it ends by itself once the last connection closes. It ends with this process. Its pid, or -1
// when no X server could be started. A loaded machine may take long to start one: the wait is the
// tests' one generous bound.
inline pid_t start_x_server(const char* screen, bool end_with_last_client) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(pipe_fds[0]);
    const std::string fd = std::to_string(pipe_fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen,
           end_with_last_client ? "-terminate" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  if (pid < 0) return close(pipe_fds[0]), -1;
  std::string number;
  pollfd wait{pipe_fds[0], POLLIN, 0};
  char c;
  while (poll(&wait, 1, 120000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe_fds[0]);
  if (number.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

// An X server for the test's life that ends once the last connection closes; false when none
// could be started.
inline bool start_own_x_server() { return start_x_server("800x600x24", true) > 0; }

// Runs the main loop until `done` holds or the patience runs out.
template <class F>
bool pump_until(F done, std::chrono::milliseconds patience = std::chrono::seconds(5)) {
  auto end = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {}
    g_usleep(10000);
  }
  return true;
}

}  // namespace glyphary
