/*
 * Checks the wording of task failures and that blocking tasks can all run at once; callbacks put
 * each reply in a promise, and the test thread waits on its future.
 */
#include "native/runtime.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace glyphary {
namespace {

TEST(TaskFailureText, QuotesTheMessageWithEscapes) {
  std::string message = "bad \"x\"\\\n";
  EXPECT_EQ(task_panic_text(7, &message), "task 7 panicked with message \"bad \\\"x\\\"\\\\\\n\"");
  // A null message drops the whole "with message" part instead of quoting an empty string.
  EXPECT_EQ(task_panic_text(3, nullptr), "task 3 panicked");
  EXPECT_EQ(task_cancelled_text(9), "task 9 was cancelled");
}

TEST(Runtime, BlockingTaskExceptionBecomesItsFailureText) {
  Runtime runtime(2);
  std::promise<Reply> result;
  runtime.spawn_blocking([]() -> Reply { throw std::runtime_error("boom"); },
                         [&](Reply reply) { result.set_value(std::move(reply)); });
  Reply reply = result.get_future().get();
  ASSERT_FALSE(reply);
  // The task's number is left open, so only the text around it is compared.
  EXPECT_TRUE(reply.error().starts_with("task ")) << reply.error();
  EXPECT_TRUE(reply.error().ends_with(" panicked with message \"boom\"")) << reply.error();
}

TEST(Runtime, BlockingPoolGrowsSoSlowTasksNeverStarveOthers) {
  // More simultaneous blocking tasks than workers: each waits for all the others to start.
  Runtime runtime(2);
  constexpr int kTasks = 16;
  std::atomic<int> started{0};
  std::vector<std::promise<Reply>> results(kTasks);
  for (int i = 0; i < kTasks; ++i)
    runtime.spawn_blocking(
        [&]() -> Reply {
          // If only two tasks could run at once, the count would stop at 2 and the test would
          // hang, not fail.
          ++started;
          while (started < kTasks) std::this_thread::yield();
          return Json(true);
        },
        [&, i](Reply reply) { results[i].set_value(std::move(reply)); });
  for (auto& result : results) EXPECT_TRUE(result.get_future().get());
}

}  // namespace
}  // namespace glyphary
