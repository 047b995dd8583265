#pragma once
// The asynchronous runtime: a fixed set of workers that run each `native` call as one task, and a
// blocking pool that grows on demand so slow file, script and network work never holds a worker.
#include <atomic>
#include <cstdint>
#include <functional>

#include "native/json.h"
#include "platform/worker_pool.h"

namespace glyphary {

class Runtime {
 public:
  explicit Runtime(unsigned worker_count = 0);  // 0: one per core, at least two
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `job` on a worker as task number N (passed to the job, used in failure texts).
  void spawn(std::function<void(std::uint64_t task)> job);

  // Runs `work` on the blocking pool as its own task and hands its result to `done` (on the pool
  // thread). An exception escaping `work` becomes the task-failure text; a runtime that is shutting
  // down answers "task N was cancelled".
  void spawn_blocking(std::function<Reply()> work, Done done);

  std::uint64_t next_task_number() { return m_next_task.fetch_add(1) + 1; }

 private:
  std::atomic<std::uint64_t> m_next_task{0};
  WorkerPool m_workers;
  WorkerPool m_blocking;
};

// Which of the runtime's threads the caller is: one of its workers, a thread of its blocking
// pool, or none of them (the main thread, a test's, any other).
enum class RuntimeThread { None, Worker, Blocking };
RuntimeThread current_runtime_thread();

// "task N panicked with message \"...\"" for a failure with a text, "task N panicked" without.
std::string task_panic_text(std::uint64_t task, const std::string* message);
std::string task_cancelled_text(std::uint64_t task);

// Runs `work`, turning an escaping exception into the task-failure text of `task`.
Reply run_guarded(std::uint64_t task, const std::function<Reply()>& work);

}  // namespace glyphary
