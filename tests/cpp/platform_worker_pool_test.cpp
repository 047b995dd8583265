// What a pool does with the tasks still queued when it stops, and that a thread's own state is
// gone before `stop` returns. (Threads started on demand: the runtime's blocking pool tests;
// queued tasks cancelled at stop: the preview service's.)
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace glyphary {
namespace {

using Start = WorkerPool::Start;

TEST(WorkerPool, QueuedTasksRunAtStopAndLaterOnesAreCancelledOnTheCallersThread) {
  std::atomic<int> threads_ended{0};
  WorkerPool pool({.threads = 1, .thread_main = [&](const std::function<void()>& serve) {
                     serve();
                     ++threads_ended;
                   }});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> holding;
  pool.post([&](Start) {
    holding.set_value();
    released.wait();
  });
  holding.get_future().wait();
  std::mutex mutex;
  std::vector<Start> queued;
  for (int i = 0; i < 5; ++i)
    pool.post([&](Start start) {
      std::lock_guard lock(mutex);
      queued.push_back(start);
    });
  auto stopped = std::async(std::launch::async, [&] { pool.stop(); });
  // Once a task posted now comes back cancelled, the stop has begun with five tasks still queued.
  // (Those posted before wait behind them and then run, doing nothing.)
  bool cancelled = false;
  std::thread::id cancelled_on;
  while (!cancelled) {
    pool.post([&](Start start) {
      if (start != Start::Cancelled) return;
      cancelled = true;
      cancelled_on = std::this_thread::get_id();
    });
    std::this_thread::yield();
  }
  EXPECT_EQ(cancelled_on, std::this_thread::get_id());
  release.set_value();
  stopped.get();
  EXPECT_EQ(queued, std::vector<Start>(5, Start::Run));
  EXPECT_EQ(threads_ended, 1);
}

}  // namespace
}  // namespace glyphary
