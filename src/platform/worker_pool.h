#pragma once
// Threads that take tasks from one queue, oldest first. The runtime's workers and blocking pool,
// the bytes path's readers and the preview drawers are each one of these, told apart by their
// options: how many threads, whether more start on demand, what becomes of queued tasks at `stop`,
// and what each thread holds for its whole life.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace glyphary {

class WorkerPool {
 public:
  // A task runs, or learns that it never will: once the pool has stopped it is only to answer
  // that it was cancelled, so every caller is answered exactly once either way.
  enum class Start { Run, Cancelled };
  using Task = std::move_only_function<void(Start)>;

  // At `stop`, the tasks still queued run (their callers wait on them), or are cancelled at once on
  // the stopping thread (nobody waits for them any more).
  enum class AtStop { RunQueued, CancelQueued };

  // Wraps each thread's life: state of its own set up, `serve` (which takes tasks until the pool
  // stops), then torn down, all before the pool counts the thread as gone.
  using ThreadMain = std::function<void(const std::function<void()>& serve)>;

  struct Options {
    unsigned threads = 1;  // started with the pool, kept until it stops
    unsigned most_threads = 0;  // more started while none is idle, up to this many in all
    std::chrono::milliseconds keep_alive{0};  // how long one of those waits idle before it ends
    AtStop at_stop = AtStop::RunQueued;
    ThreadMain thread_main;  // none: the thread only serves
  };

  explicit WorkerPool(Options options);
  // Stops, as `stop` does.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Any thread. Queues `task`; once the pool has stopped, runs it at once on the caller's thread as
  // cancelled.
  void post(Task task);

  // Any thread but the pool's own (it waits for them): takes no task more, deals with the queued
  // ones as `at_stop` says, lets the running ones finish, and returns once every thread has ended.
  // A second call waits as the first does.
  void stop();

 private:
  void start_thread(bool kept);  // with m_mutex held
  void serve(bool kept);

  const Options m_options;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::condition_variable m_gone;
  std::deque<Task> m_tasks;
  unsigned m_threads = 0;
  unsigned m_idle = 0;
  bool m_stopping = false;
};

}  // namespace glyphary
