// The thread contracts are checked as the code runs: a call on a thread its contract excludes ends
// the process with the function's name, before it does anything there.
#include <gtest/gtest.h>

#include <thread>

#include "method_rows.h"
#include "native/dispatcher.h"
#include "native/main_thread_host.h"

namespace glyphary {
namespace {

TEST(ThreadContractsDeathTest, ACallOffItsThreadAborts) {
#ifndef GLYPHARY_THREAD_CHECKS
  GTEST_SKIP() << "built without GLYPHARY_THREAD_CHECKS";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The program's own rows, as the dispatcher runs them.
  auto table = [] {
    return program_table_with([](std::string_view name, MethodHome home) {
      return NativeMethod{name, home, [](const Json&) -> Reply { return true; }};
    });
  };
  // "info" runs on the thread that received the call: in the program, the main thread.
  EXPECT_DEATH(
      {
        mark_main_thread();
        Runtime runtime(1);
        Dispatcher dispatcher(runtime, table());
        std::thread([&] { dispatcher.invoke(Json{{"m", "info"}, {"a", Json::object()}}, [](Reply) {}); }).join();
      },
      "info runs on the main thread only");
  // A file method outside the blocking pool, where its reads would hold the caller.
  EXPECT_DEATH(check_thread_home(*table().find("read")), "read runs on the blocking pool only");
  // A function for the main thread alone, called from another.
  EXPECT_DEATH(
      {
        mark_main_thread();
        std::thread([] { GLYPHARY_MAIN_THREAD_ONLY(); }).join();
      },
      "runs on the main thread only");
}

}  // namespace
}  // namespace glyphary
