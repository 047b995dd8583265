#include "platform/worker_pool.h"

#include <algorithm>
#include <thread>

namespace glyphary {

WorkerPool::WorkerPool(Options options) : m_options(std::move(options)) {
  std::lock_guard lock(m_mutex);
  for (unsigned i = 0; i < m_options.threads; ++i) start_thread(true);
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::post(Task task) {
  std::unique_lock lock(m_mutex);
  if (m_stopping) {
    lock.unlock();
    task(Start::Cancelled);
    return;
  }
  m_tasks.push_back(std::move(task));
  if (m_idle == 0 && m_threads < std::max(m_options.threads, m_options.most_threads))
    start_thread(false);
  else
    m_ready.notify_one();
}

void WorkerPool::stop() {
  std::deque<Task> cancelled;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    if (m_options.at_stop == AtStop::CancelQueued) cancelled.swap(m_tasks);
  }
  m_ready.notify_all();
  for (Task& task : cancelled) task(Start::Cancelled);
  std::unique_lock lock(m_mutex);
  m_gone.wait(lock, [this] { return m_threads == 0; });
}

void WorkerPool::start_thread(bool kept) {
  ++m_threads;
  // Detached, and counted instead of joined: a thread started on demand ends on its own once it
  // has waited idle long enough. After the count goes down and the lock is let go, the thread
  // touches nothing of the pool, which may be gone by then.
  std::thread([this, kept] {
    const std::function<void()> serve_tasks = [this, kept] { serve(kept); };
    if (m_options.thread_main)
      m_options.thread_main(serve_tasks);
    else
      serve_tasks();
    std::lock_guard lock(m_mutex);
    --m_threads;
    m_gone.notify_all();
  }).detach();
}

void WorkerPool::serve(bool kept) {
  std::unique_lock lock(m_mutex);
  auto ready = [this] { return m_stopping || !m_tasks.empty(); };
  for (;;) {
    if (m_tasks.empty()) {
      if (m_stopping) return;
      ++m_idle;
      const bool woke = kept ? (m_ready.wait(lock, ready), true) : m_ready.wait_for(lock, m_options.keep_alive, ready);
      --m_idle;
      if (!woke) return;
      continue;
    }
    Task task = std::move(m_tasks.front());
    m_tasks.pop_front();
    lock.unlock();
    task(Start::Run);
    task = nullptr;  // what the task holds goes before the lock is taken again
    lock.lock();
  }
}

}  // namespace glyphary
