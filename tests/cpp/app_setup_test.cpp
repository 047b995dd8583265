/*
 * Tests the setup sequence, a thread with a chosen stack size and the starting values of the
 * process flags. The setup steps only record their names, so the order and the stopping point can
 * be read from one vector.
 */
#include "app/setup.h"

#include <gtest/gtest.h>

#include "app/big_stack_thread.h"
#include "native/flags.h"

namespace glyphary {
namespace {

TEST(SetupRoutine, RunsItsStepsInOrderAndStopsAtTheFirstFailure) {
  std::vector<std::string> ran;
  auto step = [&](const char* name) { return [&ran, name] { ran.push_back(name); }; };
  auto fallible = [&](const char* name, bool ok) {
    return [&ran, name, ok]() -> std::expected<void, std::string> {
      ran.push_back(name);
      if (ok) return {};
      return std::unexpected(std::string(name) + " failed");
    };
  };
  // The handler step would succeed, so its absence from `ran` can only come from stopping at the
  // tray.
  SetupSteps steps{step("marker"), step("watcher"), step("dock"), fallible("menu", true), fallible("tray", false),
                   fallible("handler", true)};
  auto result = setup_app(steps);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "tray failed");
  EXPECT_EQ(ran, (std::vector<std::string>{"marker", "watcher", "dock", "menu", "tray"}));

  ran.clear();
  steps.build_tray = fallible("tray", true);
  EXPECT_TRUE(setup_app(steps));
  EXPECT_EQ(ran.back(), "handler");
}

TEST(ContextThread, HasTheRequestedStackAndReportsAFailure) {
  std::size_t stack_size = 0;
  auto ran = run_on_thread_with_stack(8 * 1024 * 1024, [&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack_size);
    pthread_attr_destroy(&attr);
  });
  ASSERT_TRUE(ran);
  // The size is measured inside the running thread and may be larger than requested, hence the
  // lower bound instead of equality.
  EXPECT_GE(stack_size, 8u * 1024 * 1024);
  // The exception must come back as an error text, because one that escapes a thread's function
  // ends the whole process.
  auto failed = run_on_thread_with_stack(8 * 1024 * 1024, [] { throw std::runtime_error("no"); });
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("no"), std::string::npos);
}

// The flags are globals, so this holds only while no earlier test in the same process has changed
// them.
TEST(ProcessFlags, StartFromTheirInitialValues) {
  EXPECT_FALSE(QUITTING);
  EXPECT_TRUE(CLOSE_TO_BACKGROUND);
  EXPECT_FALSE(PINNED_ON_TOP);
  EXPECT_FALSE(DIALOG_OPEN);
  EXPECT_TRUE(DOCK_ENABLED);
}

}  // namespace
}  // namespace glyphary
