#include "native/runtime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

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

Runtime::Runtime(unsigned worker_count)
    : m_workers({.threads = worker_count ? worker_count : std::max(2u, std::thread::hardware_concurrency()),
                 .thread_main =
                     [](const std::function<void()>& serve) {
                       t_runtime_thread = RuntimeThread::Worker;
                       serve();
                     }}),
      m_blocking({.threads = 0,
                  .most_threads = kMaxBlockingThreads,
                  .keep_alive = kBlockingKeepAlive,
                  .thread_main = [](const std::function<void()>& serve) {
                    t_runtime_thread = RuntimeThread::Blocking;
                    serve();
                  }}) {}

Runtime::~Runtime() {
  // The blocking pool first: from then on a worker's blocking task is answered as cancelled, while
  // the workers still finish what they were asked.
  m_blocking.stop();
  m_workers.stop();
}

void Runtime::spawn(std::function<void(std::uint64_t)> job) {
  const std::uint64_t task = next_task_number();
  // A runtime that has stopped runs nothing more: the job is dropped.
  m_workers.post([job = std::move(job), task](WorkerPool::Start start) {
    if (start == WorkerPool::Start::Run) job(task);
  });
}

void Runtime::spawn_blocking(std::function<Reply()> work, Done done) {
  const std::uint64_t task = next_task_number();
  m_blocking.post([task, work = std::move(work), done = std::move(done)](WorkerPool::Start start) {
    done(start == WorkerPool::Start::Run ? run_guarded(task, work) : fail(task_cancelled_text(task)));
  });
}

}  // namespace glyphary
