/*
 * Starts the accessibility worker as a child process and exchanges JSON lines with it over a
 * socket pair. start forks, executes the worker and waits for its "ready" line; call then sends
 * one request and reads one reply while holding m_mutex. Released handles collect in m_drops and
 * travel with the next request. A failed write, a timeout or a malformed reply leads to
 * end_worker, after which call returns nothing; there is no restart.
 */
#include "platform/linux/atspi_worker_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/linux/atspi_worker.h"

extern char** environ;

namespace glyphary {
namespace {

// Long enough for a request that makes several AT-SPI calls of up to 3 s each.
constexpr int REPLY_LIMIT_MS = 30000;
constexpr int READY_LIMIT_MS = 10000;
// The most an unfinished line may grow to, 16777216 bytes, before read_line gives up.
constexpr std::size_t LINE_LIMIT = std::size_t(1) << 24;

// The worker executable in the folder of the running program.
std::optional<std::string> worker_path() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  auto path = self.parent_path() / ATSPI_WORKER_NAME;
  if (access(path.c_str(), X_OK) != 0) return std::nullopt;
  return path.string();
}

}  // namespace

std::shared_ptr<AtspiWorkerClient> AtspiWorkerClient::start(const std::string& address) {
  auto path = worker_path();
  if (!path) return nullptr;
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> env_text;
  // Any inherited bus address is left out, 19 being the length of the prefix with its "=", so that
  // the one added below is the only one the worker sees.
  for (char** entry = environ; entry && *entry; ++entry)
    if (std::strncmp(*entry, "AT_SPI_BUS_ADDRESS=", 19) != 0) env_text.emplace_back(*entry);
  env_text.push_back("AT_SPI_BUS_ADDRESS=" + address);
  // These pointers reach into the strings of env_text, which must not change or grow from here on.
  std::vector<char*> envp;
  for (auto& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string fd_text = "3";
  char* argv[] = {path->data(), fd_text.data(), nullptr};

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
  const pid_t pid = fork();
  if (pid == 0) {
    // The worker holds none of the program's files or pipes; it ends when the program's end of the
    // socket closes, with the program itself at the latest. (No parent-death signal: that follows
    // the thread that started the worker, which may be a pool thread that ends before the program.)
    if (pair[1] == 3) {
      fcntl(3, F_SETFD, 0);
    } else if (dup2(pair[1], 3) != 3) {
      _exit(126);
    }
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) dup2(null, 0), dup2(null, 1);
    close_range(4, UINT_MAX, 0);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  // With this copy closed, the worker's exit shows up as end of file on pair[0]. A failed execve
  // is noticed that way too, without waiting for the time limit.
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    return nullptr;
  }
  std::shared_ptr<AtspiWorkerClient> client(new AtspiWorkerClient(pair[0], pid));
  // end_worker needs the mutex. The lock is declared after `client`, so it is released before a
  // failed start destroys the client, whose destructor locks again.
  std::lock_guard lock(client->m_mutex);
  auto ready = client->read_line(READY_LIMIT_MS);
  const WorkerMessage said = ready ? WorkerMessage::parse(*ready, nullptr, false) : WorkerMessage();
  if (!said.is_object() || said.value("ready", false) != true) {
    client->end_worker();
    return nullptr;
  }
  return client;
}

AtspiWorkerClient::~AtspiWorkerClient() {
  std::lock_guard lock(m_mutex);
  end_worker();
}

// May run twice, as after a failed start: the fields are reset each time. The pid check matters
// because kill with -1 would signal every process it may reach. waitpid collects the child so that
// no zombie remains.
void AtspiWorkerClient::end_worker() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  m_pid = -1;
  m_alive = false;
}

bool AtspiWorkerClient::alive() {
  std::lock_guard lock(m_mutex);
  return m_alive;
}

// Uses a mutex of its own so that releasing an object does not wait for a request in progress,
// which can hold m_mutex for up to 30 s.
void AtspiWorkerClient::drop(std::uint64_t handle) {
  std::lock_guard lock(m_drops_mutex);
  m_drops.push_back(handle);
}

std::optional<WorkerMessage> AtspiWorkerClient::call(WorkerMessage request) {
  std::lock_guard lock(m_mutex);
  if (!m_alive) return std::nullopt;
  {
    std::lock_guard drops(m_drops_mutex);
    if (!m_drops.empty()) request["drop"] = std::exchange(m_drops, {});
  }
  std::optional<std::string> line;
  if (write_all(request.dump() + "\n")) line = read_line(REPLY_LIMIT_MS);
  const WorkerMessage reply = line ? WorkerMessage::parse(*line, nullptr, false) : WorkerMessage();
  // A null "v" is a valid answer and passes. A timeout must end the worker: its late reply would
  // otherwise be read as the answer to the next request.
  if (!reply.is_object() || !reply.contains("v")) {
    end_worker();
    return std::nullopt;
  }
  return reply["v"];
}

bool AtspiWorkerClient::write_all(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a write to a dead worker into an error instead of a SIGPIPE that could
    // end the program.
    const ssize_t wrote = send(m_fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += std::size_t(wrote);
  }
  return true;
}

std::optional<std::string> AtspiWorkerClient::read_line(int limit_ms) {
  // One deadline covers the whole line: with a limit of 30000, a first piece after 20 s leaves
  // about 10000 ms for the rest.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    if (auto at = m_buffer.find('\n'); at != std::string::npos) {
      std::string line = m_buffer.substr(0, at);
      // Bytes after the newline stay in m_buffer for the next call.
      m_buffer.erase(0, at + 1);
      return line;
    }
    if (m_buffer.size() > LINE_LIMIT) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd wait{m_fd, POLLIN, 0};
    const int ready = poll(&wait, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[65536];
    const ssize_t got = read(m_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    m_buffer.append(buffer, std::size_t(got));
  }
}

}  // namespace glyphary
