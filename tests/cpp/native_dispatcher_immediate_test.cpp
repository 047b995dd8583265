#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/native_methods.h"
#include "fake_native_context.h"
#include "method_rows.h"
#include "native/context.h"
#include "native/dispatcher.h"
#include "native/flags.h"
#include "native/unsupported.h"
#include "quiet_shell.h"
#include "scoped_env.h"

namespace glyphary {
namespace {

// Handlers that note the thread each call ran on; `throwing` makes every handler fail.
struct ThreadRecorder {
  std::mutex mutex;
  std::thread::id ran_on;
  bool throwing = false;

  Reply note(const std::string& m) {
    {
      std::lock_guard lock(mutex);
      ran_on = std::this_thread::get_id();
    }
    if (throwing) throw std::runtime_error(m + " broke");
    return Json("ran:" + m);
  }

  MethodTable handlers() {
    return program_table_with([this](std::string_view name, MethodHome home) {
      const std::string m(name);
      return NativeMethod{name, home, [this, m](const Json&) { return note(m); },
                          [this, m](const Json&, Done done) { done(note(m)); }};
    });
  }
};

struct Outcome {
  Reply reply;
  bool before_return = false;  // answered before `invoke` returned
  std::thread::id answered_on;
  std::thread::id ran_on;
  int answers = 0;
};

Outcome call(Dispatcher& dispatcher, ThreadRecorder& recorder, const std::string& m) {
  std::atomic<bool> returned{false};
  std::atomic<int> answers{0};
  std::promise<Outcome> promise;
  dispatcher.invoke(Json{{"m", m}, {"a", Json::object()}}, [&](Reply reply) {
    if (answers++ != 0) return;
    promise.set_value(Outcome{std::move(reply), !returned.load(), std::this_thread::get_id()});
  });
  returned = true;
  Outcome outcome = promise.get_future().get();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // room for a second answer
  outcome.answers = answers;
  std::lock_guard lock(recorder.mutex);
  outcome.ran_on = recorder.ran_on;
  return outcome;
}

TEST(DispatcherImmediate, OnlyMethodsThatNeverWaitAreAnsweredOnTheReceivingThread) {
  const std::pair<std::string, bool> cases[] = {
      {"info", true},        {"dock", true},         {"closeToBg", true},
      // They wait for the main thread, which would then wait for itself.
      {"onTop", false},      {"theme", false},       {"hotkey", false},
      // They wait for a child process.
      {"copy", false},       {"shop", false},        {"reveal", false},
      {"openDir", false},    {"openCloud", false},
      // Folders that may be on a slow disk; the exit request before its reply.
      {"allowDir", false},   {"cloudDirs", false},   {"quit", false},
      {"saveDialog", false}, {"pickFolders", false}, {"read", false},
      {"service", false},    {"selfUpdate", false},  {"jsx", false},
      {"Info", false},       {"", false},
  };
  Runtime runtime(2);
  ThreadRecorder recorder;
  Dispatcher dispatcher(runtime, recorder.handlers());
  const auto here = std::this_thread::get_id();
  for (const auto& [m, immediate] : cases) {
    SCOPED_TRACE(m);
    Outcome outcome = call(dispatcher, recorder, m);
    // Names outside the table are answered by the dispatcher itself, on the blocking pool.
    const bool known = m != "Info" && !m.empty();
    EXPECT_EQ(outcome.reply, known ? Reply(Json("ran:" + m)) : unsupported_method(m));
    EXPECT_EQ(outcome.answers, 1);
    EXPECT_EQ(outcome.ran_on == here, immediate);
    EXPECT_EQ(outcome.answered_on == here, immediate);
    if (immediate) EXPECT_TRUE(outcome.before_return);
  }
}

TEST(DispatcherImmediate, AFailureReadsAsOnAWorkerAndTakesTheNextTaskNumber) {
  Runtime runtime(2);
  ThreadRecorder recorder;
  recorder.throwing = true;
  Dispatcher dispatcher(runtime, recorder.handlers());
  // Immediate and worker calls share one count of tasks.
  const std::pair<std::string, std::string> cases[] = {
      {"info", "task 1 panicked with message \"info broke\""},
      {"cloudDirs", "task 2 panicked with message \"cloudDirs broke\""},
      {"closeToBg", "task 3 panicked with message \"closeToBg broke\""},
  };
  for (const auto& [m, text] : cases) {
    SCOPED_TRACE(m);
    Outcome outcome = call(dispatcher, recorder, m);
    ASSERT_FALSE(outcome.reply);
    EXPECT_EQ(outcome.reply.error(), text);
    EXPECT_EQ(outcome.answers, 1);
  }
}

// A window system whose main thread is the test's own: anything posted to it waits until the
// test runs it, so a method that waited for it here would never answer.
class CallerIsMainShell final : public QuietShell {
 public:
  bool post_to_main(std::function<void()> task) override {
    std::lock_guard lock(mutex);
    posted.push_back(std::move(task));
    return true;
  }

  std::mutex mutex;
  std::vector<std::function<void()>> posted;
};

TEST(DispatcherImmediate, TheProgramsImmediateMethodsAnswerWithoutTheMainThread) {
  std::string run_dir = (std::filesystem::temp_directory_path() / "immediate-XXXXXX").string();
  ASSERT_NE(::mkdtemp(run_dir.data()), nullptr);
  ScopedEnv runtime_dir("XDG_RUNTIME_DIR", run_dir.c_str());
  ScopedEnv home("HOME", "/home/someone");
  const bool dock_was = DOCK_ENABLED.load(), background_was = CLOSE_TO_BACKGROUND.load();

  Runtime runtime(1);
  CallerIsMainShell shell;
  FakeNativeContext fakes(runtime, shell);
  NativeContext& context = fakes.context;
  Dispatcher dispatcher(runtime, make_native_methods(context));

  struct Case {
    std::string m;
    Json a;
    Json expected;  // the whole answer, or for "info" the members checked
    std::atomic<bool>* flag = nullptr;
    bool flag_after = false;
  };
  const Case cases[] = {
      {"info", nullptr, Json{{"home", "/home/someone"}, {"tmp", run_dir}, {"platform", "linux"}, {"dev", false}}},
      {"dock", Json{{"on", false}}, true, &DOCK_ENABLED, false},
      {"dock", Json::object(), true, &DOCK_ENABLED, true},
      {"closeToBg", Json{{"on", false}}, true, &CLOSE_TO_BACKGROUND, false},
      {"closeToBg", Json{{"on", "false"}}, true, &CLOSE_TO_BACKGROUND, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m + " " + c.a.dump());
    bool answered = false;
    Reply reply;
    dispatcher.invoke(Json{{"m", c.m}, {"a", c.a}}, [&](Reply r) {
      EXPECT_FALSE(answered);
      answered = true;
      reply = std::move(r);
    });
    ASSERT_TRUE(answered);
    ASSERT_TRUE(reply) << reply.error();
    if (c.m == "info") {
      for (const auto& [key, value] : c.expected.items()) EXPECT_EQ((*reply)[key], value) << key;
      EXPECT_EQ(reply->size(), 8u);
    } else {
      EXPECT_EQ(*reply, c.expected);
    }
    if (c.flag) EXPECT_EQ(c.flag->load(), c.flag_after);
  }
  EXPECT_TRUE(shell.posted.empty());

  DOCK_ENABLED = dock_was;
  CLOSE_TO_BACKGROUND = background_was;
  std::filesystem::remove_all(run_dir);
}

}  // namespace
}  // namespace glyphary
