#include "native/runtime.h"

#include <chrono>
#include <cstdio>
#include <exception>

namespace glyphary {
namespace {

// Idle pool threads linger this long before they end, so bursts reuse them.
constexpr auto kBlockingKeepAlive = std::chrono::seconds(10);
constexpr unsigned kMaxBlockingThreads = 512;

// Quotes a message the way the runtime's failure texts always have: double quotes, backslash
// escapes for quotes, backslashes and control characters.
std::string quote_message(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

thread_local RuntimeThread t_runtime_thread = RuntimeThread::None;

}  // namespace

RuntimeThread current_runtime_thread() { return t_runtime_thread; }

std::string task_panic_text(std::uint64_t task, const std::string* message) {
  std::string text = "task " + std::to_string(task) + " panicked";
  if (message) text += " with message " + quote_message(*message);
  return text;
}

std::string task_cancelled_text(std::uint64_t task) {
  return "task " + std::to_string(task) + " was cancelled";
}

Reply run_guarded(std::uint64_t task, const std::function<Reply()>& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    std::string message = e.what();
    return fail(task_panic_text(task, &message));
  } catch (...) {
    return fail(task_panic_text(task, nullptr));
  }
}

Runtime::Runtime(unsigned worker_count) {
  if (worker_count == 0) worker_count = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < worker_count; ++i) m_workers.emplace_back([this] { worker_loop(); });
}

Runtime::~Runtime() {
  m_stopping = true;
  {
    std::lock_guard lock(m_workers_pool.mutex);
  }
  m_workers_pool.ready.notify_all();
  for (auto& t : m_workers) t.join();
  std::unique_lock lock(m_blocking.mutex);
  m_blocking.ready.notify_all();
  m_blocking_gone.wait(lock, [this] { return m_blocking.threads == 0; });
}

void Runtime::spawn(std::function<void(std::uint64_t)> job) {
  std::uint64_t task = next_task_number();
  {
    std::lock_guard lock(m_workers_pool.mutex);
    m_workers_pool.jobs.emplace_back([job = std::move(job), task] { job(task); });
  }
  m_workers_pool.ready.notify_one();
}

void Runtime::worker_loop() {
  t_runtime_thread = RuntimeThread::Worker;
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_workers_pool.mutex);
      m_workers_pool.ready.wait(lock, [this] { return m_stopping || !m_workers_pool.jobs.empty(); });
      if (m_workers_pool.jobs.empty()) return;
      job = std::move(m_workers_pool.jobs.front());
      m_workers_pool.jobs.pop_front();
    }
    job();
  }
}

void Runtime::spawn_blocking(std::function<Reply()> work, Done done) {
  std::uint64_t task = next_task_number();
  if (m_stopping) {
    done(fail(task_cancelled_text(task)));
    return;
  }
  std::unique_lock lock(m_blocking.mutex);
  m_blocking.jobs.emplace_back([task, work = std::move(work), done = std::move(done)] {
    done(run_guarded(task, work));
  });
  if (m_blocking.idle == 0 && m_blocking.threads < kMaxBlockingThreads) {
    ++m_blocking.threads;
    std::thread([this] { blocking_loop(); }).detach();
  } else {
    m_blocking.ready.notify_one();
  }
}

void Runtime::blocking_loop() {
  t_runtime_thread = RuntimeThread::Blocking;
  std::unique_lock lock(m_blocking.mutex);
  for (;;) {
    if (m_blocking.jobs.empty()) {
      ++m_blocking.idle;
      bool woke = m_blocking.ready.wait_for(lock, kBlockingKeepAlive, [this] {
        return m_stopping || !m_blocking.jobs.empty();
      });
      --m_blocking.idle;
      if (!woke || m_blocking.jobs.empty()) break;
    }
    auto job = std::move(m_blocking.jobs.front());
    m_blocking.jobs.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
  --m_blocking.threads;
  m_blocking_gone.notify_all();
}

}  // namespace glyphary
