/*
 * Checks that native calls are routed by method name and that each is answered once, even when a
 * handler throws or answers twice. The test handlers put the name of their place into the reply,
 * so the reply text proves which route was taken. Calls go in either as an envelope with `m` and
 * `a` through `invoke`, or as separate arguments through `native`. Answers may arrive on another
 * thread, so the tests wait on promises before they look at results.
 */
#include "native/dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "native/method_index.h"

namespace glyphary {
namespace {

using namespace std::chrono_literals;

// Handlers that say which place ran them, with a slow "jsx" and a throwing "cdr".
NativeHandlers recording_handlers() {
  // Designated initializers must follow the order in which the struct declares its fields.
  return NativeHandlers{
      .inline_method = [](const std::string& m, const Json&) -> Reply { return Json("inline:" + m); },
      .awaited_method = [](const std::string& m, const Json&, Done done) { done(Json("awaited:" + m)); },
      .file_method = [](const std::string& m, const Json&) -> Reply { return Json("file:" + m); },
      .service_action = [](const Json&) -> Reply { return Json("service"); },
      .self_update = []() -> Reply { return Json("selfUpdate"); },
      .platform_method = [](const std::string& m, const Json& a) -> Reply {
        // Long enough for a quick call made afterwards to be answered first.
        if (m == "jsx") std::this_thread::sleep_for(300ms);
        // The quotes in this text let a test see how they are escaped in the answer.
        if (m == "cdr") throw std::runtime_error("cdr went \"wrong\"");
        // An int is not a std::exception, so there is no message to pass on.
        if (m == "perm") throw 42;
        // The suffix shows when `a` arrived as something other than an object, such as null.
        return Json("platform:" + m + (a.is_object() ? "" : ":not-object"));
      },
  };
}

// Blocks until the answer comes. The callback refers to the local promise, which stays alive
// because `get` waits here; a call left unanswered would hang the test.
Reply call(Dispatcher& dispatcher, const Json& payload) {
  std::promise<Reply> answer;
  dispatcher.invoke(payload, [&](Reply reply) { answer.set_value(std::move(reply)); });
  return answer.get_future().get();
}

struct RouteCase {
  std::string m;
  std::string expected;
};

TEST(Dispatcher, RoutesEveryNameToItsPlace) {
  Runtime runtime(2);
  Dispatcher dispatcher(runtime, recording_handlers());
  // Names must match to the letter: "Info", "info " with a trailing space and the empty name are
  // not refused but fall through to the platform handler.
  const RouteCase cases[] = {
      {"info", "inline:info"},           {"copy", "inline:copy"},
      {"hotkey", "inline:hotkey"},       {"cloudDirs", "inline:cloudDirs"},
      {"openCloud", "inline:openCloud"}, {"saveDialog", "awaited:saveDialog"},
      {"pickFolders", "awaited:pickFolders"}, {"read", "file:read"},
      {"writeText", "file:writeText"},   {"remove", "file:remove"},
      {"service", "service"},            {"selfUpdate", "selfUpdate"},
      {"remote", "platform:remote"},     {"fontOn", "platform:fontOn"},
      {"Info", "platform:Info"},         {"INFO", "platform:INFO"},
      {"", "platform:"},                 {"info ", "platform:info "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m);
    Reply reply = call(dispatcher, Json{{"m", c.m}, {"a", Json::object()}});
    // Stops here on an error, since reading the value of a failed reply is undefined.
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, c.expected);
  }
}

TEST(Dispatcher, RefusesAnEnvelopeWithoutTextMOrWithoutA) {
  Runtime runtime(2);
  Dispatcher dispatcher(runtime, recording_handlers());
  // `m` is checked before `a`: the array, the text and the null payload lack both and are blamed
  // for `m`. Only an envelope with a text `m` gets as far as the complaint about `a`.
  const std::pair<Json, const char*> cases[] = {
      {Json{{"a", Json::object()}}, "`m`"},
      {Json{{"m", 5}, {"a", Json::object()}}, "`m`"},
      {Json{{"m", "info"}}, "`a`"},
      {Json::array({1, 2}), "`m`"},
      {Json("native"), "`m`"},
      {Json(), "`m`"},
  };
  for (const auto& [payload, names] : cases) {
    SCOPED_TRACE(payload.dump());
    Reply reply = call(dispatcher, payload);
    ASSERT_FALSE(reply);
    EXPECT_NE(reply.error().find(names), std::string::npos) << reply.error();
    EXPECT_NE(reply.error().find("native"), std::string::npos) << reply.error();
  }
  // `a` may be any JSON value, null included.
  Reply with_null = call(dispatcher, Json{{"m", "remote"}, {"a", nullptr}});
  ASSERT_TRUE(with_null);
  // The suffix proves that the null reached the handler as it was, without being replaced by an
  // empty object.
  EXPECT_EQ(*with_null, "platform:remote:not-object");
}

TEST(Dispatcher, QuickCallIsAnsweredBeforeASlowOneMadeFirst) {
  Runtime runtime(1);  // one worker: the slow call must not hold it
  Dispatcher dispatcher(runtime, recording_handlers());
  std::mutex mutex;
  std::vector<std::string> order;
  std::promise<void> both;
  int left = 2;
  // May run on different threads for the two calls, so the lock covers both the list and the
  // counter. Whichever answer comes last releases the wait.
  auto record = [&](Reply reply) {
    std::lock_guard lock(mutex);
    order.push_back(reply ? reply->get<std::string>() : reply.error());
    if (--left == 0) both.set_value();
  };
  // The slow call goes first and sleeps 300 ms, so the expected order can only come about if
  // "info" does not wait behind it.
  dispatcher.native("jsx", Json::object(), record);
  dispatcher.native("info", Json::object(), record);
  both.get_future().wait();
  EXPECT_EQ(order, (std::vector<std::string>{"inline:info", "platform:jsx"}));
}

TEST(Dispatcher, AFailingTaskIsAnsweredOnceWithTheRuntimeText) {
  Runtime runtime(2);
  Dispatcher dispatcher(runtime, recording_handlers());
  Reply thrown = call(dispatcher, Json{{"m", "cdr"}, {"a", Json::object()}});
  ASSERT_FALSE(thrown);
  // Only the start and the end of the text are compared; what stands between "task " and "
  // panicked" is left open. The message is quoted, and its inner quotes are escaped with
  // backslashes.
  EXPECT_TRUE(thrown.error().starts_with("task ")) << thrown.error();
  EXPECT_TRUE(thrown.error().ends_with(" panicked with message \"cdr went \\\"wrong\\\"\"")) << thrown.error();
  Reply without_text = call(dispatcher, Json{{"m", "perm"}, {"a", Json::object()}});
  ASSERT_FALSE(without_text);
  // With no message to show, the text ends right after "panicked".
  EXPECT_TRUE(without_text.error().ends_with(" panicked")) << without_text.error();
}

TEST(Dispatcher, InlineExceptionAndDoubleAnswerStillGiveExactlyOneAnswer) {
  Runtime runtime(2);
  NativeHandlers handlers = recording_handlers();
  // An exception from the inline place must become an answer of the same form as one from a task,
  // instead of escaping to the caller.
  handlers.inline_method = [](const std::string&, const Json&) -> Reply { throw std::logic_error("inline broke"); };
  handlers.awaited_method = [](const std::string&, const Json&, Done done) {
    // Answers twice on purpose; only one may reach the caller.
    done(Json(1));
    done(Json(2));
  };
  Dispatcher dispatcher(runtime, handlers);
  std::atomic<int> answers{0};
  std::promise<Reply> first;
  dispatcher.native("info", Json::object(), [&](Reply reply) {
    // Setting a promise a second time throws, so only the first answer sets it, while the counter
    // still records extra ones.
    if (answers++ == 0) first.set_value(std::move(reply));
  });
  Reply reply = first.get_future().get();
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().find("panicked with message \"inline broke\""), std::string::npos);

  std::atomic<int> dialog_answers{0};
  std::promise<void> dialog_done;
  dispatcher.native("openDialog", Json::object(), [&](Reply) {
    if (dialog_answers++ == 0) dialog_done.set_value();
  });
  dialog_done.get_future().wait();
  // Gives a late second answer time to arrive; without the pause the counts could be read too
  // early to notice it.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(dialog_answers, 1);
}

// "readText" and "readtext" differ by one capital, yet the first is a file task and the second
// goes to the platform.
TEST(MethodIndex, IsExactAndCaseSensitive) {
  EXPECT_EQ(method_home("readText"), MethodHome::FileTask);
  EXPECT_EQ(method_home("readtext"), MethodHome::PlatformTask);
  EXPECT_EQ(method_home("reveal"), MethodHome::Inline);
  EXPECT_EQ(method_home("remote"), MethodHome::PlatformTask);
  EXPECT_EQ(method_home("openDialog"), MethodHome::InlineAwaited);
}

}  // namespace
}  // namespace glyphary
