#pragma once
// The program's end of the accessibility worker (atspi_worker.h): starts "glyphary-atspi" from the
// program's own folder with the session's accessibility bus, and carries one request at a time.
// A worker that stops answering is ended; every later call then answers nothing.
//
// Runs on: any thread; one mutex carries each request and its reply.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/atspi_worker.h"

namespace glyphary {

class AtspiWorkerClient {
 public:
  // A worker connected to the accessibility bus at `address`; null when it cannot be started or
  // cannot connect.
  static std::shared_ptr<AtspiWorkerClient> start(const std::string& address);
  ~AtspiWorkerClient();
  AtspiWorkerClient(const AtspiWorkerClient&) = delete;
  AtspiWorkerClient& operator=(const AtspiWorkerClient&) = delete;

  // Sends `request` and returns the reply's "v"; absent once the worker is gone.
  std::optional<WorkerMessage> call(WorkerMessage request);
  // The program no longer holds `handle`; told to the worker with the next request.
  void drop(std::uint64_t handle);
  bool alive();
  pid_t pid() const { return m_pid; }

 private:
  AtspiWorkerClient(int fd, pid_t pid) : m_fd(fd), m_pid(pid) {}
  // The next line from the worker within `limit_ms`; absent when it ends or stays silent.
  std::optional<std::string> read_line(int limit_ms);
  bool write_all(const std::string& text);
  void end_worker();  // with m_mutex held

  std::mutex m_mutex;
  int m_fd;
  pid_t m_pid;
  bool m_alive = true;
  std::string m_buffer;
  std::mutex m_drops_mutex;
  std::vector<std::uint64_t> m_drops;
};

}  // namespace glyphary
