/*
 * Checks how the dispatcher turns a call into exactly one answer: it finds the method by name,
 * runs it in the place its row asks for, and passes the result or the failure text to the
 * callback. The rows carry the program's real names and homes, but their handlers only return a
 * text that says which kind of row ran. Calls enter either through invoke, with a whole envelope,
 * or through native, with name and arguments already apart. Since answers may come from another
 * thread, the tests wait on a promise before they look at one. The last test checks the table
 * itself, also against the names used by the client scripts.
 */
#include "native/dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "method_rows.h"

namespace glyphary {
namespace {

using namespace std::chrono_literals;

// The program's rows, each saying which place ran it, with a slow "jsx" and a throwing "cdr".
MethodTable recording_table() {
  return program_table_with([](std::string_view name, MethodHome home) {
    const std::string m(name);
    // The prefix of each answer comes from the row's home, so a method moved to another home shows
    // up as a changed text in the routing test.
    switch (home) {
      case MethodHome::Immediate:
      case MethodHome::Inline:
        return NativeMethod{name, home, [m](const Json&) -> Reply { return Json("inline:" + m); }};
      case MethodHome::InlineAwaited:
        // These rows have no handler that returns a value; the answer arrives through the done
        // callback.
        return NativeMethod{name, home, nullptr, [m](const Json&, Done done) { done(Json("awaited:" + m)); }};
      case MethodHome::BlockingHeld:
        return NativeMethod{name, home, [m](const Json&) -> Reply { return Json("held:" + m); }};
      case MethodHome::Blocking:
        return NativeMethod{name, home, [m](const Json& a) -> Reply {
                              // Long enough for a quick call made afterwards to overtake it.
                              if (m == "jsx") std::this_thread::sleep_for(300ms);
                              // The quotes inside the message show how the failure text escapes
                              // them.
                              if (m == "cdr") throw std::runtime_error("cdr went \"wrong\"");
                              // An int is no std::exception, so there is no message to report.
                              if (m == "perm") throw 42;
                              // The suffix reveals what reached the handler: a null argument gives
                              // ":not-object".
                              return Json("blocking:" + m + (a.is_object() ? "" : ":not-object"));
                            }};
    }
    // Reached only for a home that the switch does not name; such a row has no handler.
    return NativeMethod{name, home};
  });
}

// Blocks until the answer is there, which is why the callback may refer to the local promise. A
// call that is never answered hangs the test here.
Reply call(Dispatcher& dispatcher, const Json& payload) {
  std::promise<Reply> answer;
  dispatcher.invoke(payload, [&](Reply reply) { answer.set_value(std::move(reply)); });
  return answer.get_future().get();
}

struct RouteCase {
  std::string m;
  Reply expected;
};

TEST(Dispatcher, RoutesEveryNameToItsPlace) {
  Runtime runtime(2);
  Dispatcher dispatcher(runtime, recording_table());
  // Names must match exactly: another case, a trailing space or an empty name is refused, and the
  // refusal repeats the name unchanged.
  const RouteCase cases[] = {
      {"info", Json("inline:info")},           {"copy", Json("blocking:copy")},
      {"hotkey", Json("inline:hotkey")},       {"cloudDirs", Json("inline:cloudDirs")},
      {"openCloud", Json("blocking:openCloud")}, {"saveDialog", Json("awaited:saveDialog")},
      {"pickFolders", Json("awaited:pickFolders")}, {"read", Json("held:read")},
      {"writeText", Json("held:writeText")},   {"remove", Json("held:remove")},
      {"service", Json("blocking:service")},   {"selfUpdate", Json("blocking:selfUpdate")},
      {"remote", Json("blocking:remote")},     {"fontOn", Json("blocking:fontOn")},
      {"Info", fail("不支持的操作：Info")},   {"INFO", fail("不支持的操作：INFO")},
      {"", fail("不支持的操作：")},           {"info ", fail("不支持的操作：info ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m);
    EXPECT_EQ(call(dispatcher, Json{{"m", c.m}, {"a", Json::object()}}), c.expected);
  }
}

TEST(Dispatcher, RefusesAnEnvelopeWithoutTextMOrWithoutA) {
  Runtime runtime(2);
  Dispatcher dispatcher(runtime, recording_table());
  // Where both members are absent, as in the array, the text and the null, the error names `m`, so
  // `m` is judged before `a`.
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
    // Only the fragments that help a caller are checked, the member at fault and the command's
    // name, so the rest of the wording may change.
    EXPECT_NE(reply.error().find(names), std::string::npos) << reply.error();
    EXPECT_NE(reply.error().find("native"), std::string::npos) << reply.error();
  }
  // `a` may be any JSON value, null included.
  Reply with_null = call(dispatcher, Json{{"m", "remote"}, {"a", nullptr}});
  ASSERT_TRUE(with_null);
  EXPECT_EQ(*with_null, "blocking:remote:not-object");
}

TEST(Dispatcher, QuickCallIsAnsweredBeforeASlowOneMadeFirst) {
  Runtime runtime(1);  // one worker: the slow call must not hold it
  Dispatcher dispatcher(runtime, recording_table());
  std::mutex mutex;
  std::vector<std::string> order;
  std::promise<void> both;
  // Counts the answers still due. The callbacks may run on different threads, so it and the list
  // are touched only under the mutex.
  int left = 2;
  auto record = [&](Reply reply) {
    std::lock_guard lock(mutex);
    order.push_back(reply ? reply->get<std::string>() : reply.error());
    if (--left == 0) both.set_value();
  };
  // The slow call goes first on purpose. If it held the single worker, "info" would have to wait
  // and the order below would be reversed.
  dispatcher.native("jsx", Json::object(), record);
  dispatcher.native("info", Json::object(), record);
  both.get_future().wait();
  EXPECT_EQ(order, (std::vector<std::string>{"inline:info", "blocking:jsx"}));
}

TEST(Dispatcher, AFailingTaskIsAnsweredOnceWithTheRuntimeText) {
  Runtime runtime(2);
  Dispatcher dispatcher(runtime, recording_table());
  Reply thrown = call(dispatcher, Json{{"m", "cdr"}, {"a", Json::object()}});
  ASSERT_FALSE(thrown);
  EXPECT_TRUE(thrown.error().starts_with("task ")) << thrown.error();
  // The message is quoted inside the error, so its own quotes arrive with a backslash before each.
  EXPECT_TRUE(thrown.error().ends_with(" panicked with message \"cdr went \\\"wrong\\\"\"")) << thrown.error();
  // With no message to quote, the text ends right after "panicked".
  Reply without_text = call(dispatcher, Json{{"m", "perm"}, {"a", Json::object()}});
  ASSERT_FALSE(without_text);
  EXPECT_TRUE(without_text.error().ends_with(" panicked")) << without_text.error();
}

TEST(Dispatcher, InlineExceptionAndDoubleAnswerStillGiveExactlyOneAnswer) {
  Runtime runtime(2);
  // Every row gets both handlers, and the home decides which one is used: "info" runs the first
  // and throws, "openDialog" runs the second and answers twice.
  Dispatcher dispatcher(runtime, program_table_with([](std::string_view name, MethodHome home) {
                          return NativeMethod{name, home, [](const Json&) -> Reply { throw std::logic_error("inline broke"); },
                                              [](const Json&, Done done) {
                                                done(Json(1));
                                                done(Json(2));
                                              }};
                        }));
  std::atomic<int> answers{0};
  std::promise<Reply> first;
  dispatcher.native("info", Json::object(), [&](Reply reply) {
    // Only the first answer sets the promise, since setting it again would throw; a surplus one is
    // merely counted and fails the check at the end.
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
  // Leaves time for a wrong second answer to arrive before the counts are compared.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(dialog_answers, 1);
}

TEST(MethodTable, IsExactAndCaseSensitiveWithEachNameOnce) {
  // Rows without handlers are enough, because only names and homes are looked up and nothing is
  // called.
  const MethodTable table = program_table_with([](std::string_view name, MethodHome home) { return NativeMethod{name, home}; });
  const std::pair<const char*, MethodHome> homes[] = {
      {"readText", MethodHome::BlockingHeld}, {"reveal", MethodHome::Blocking},
      {"openDir", MethodHome::Blocking},      {"remote", MethodHome::Blocking},
      {"openDialog", MethodHome::InlineAwaited}, {"closeToBg", MethodHome::Immediate},
  };
  for (const auto& [name, home] : homes) {
    ASSERT_NE(table.find(name), nullptr) << name;
    EXPECT_EQ(table.find(name)->home, home) << name;
  }
  EXPECT_EQ(table.find("readtext"), nullptr);
  std::set<std::string_view> names;
  // insert reports false for a name already in the set, so a duplicate row fails with its name.
  for (const NativeMethod& row : table.rows()) EXPECT_TRUE(names.insert(row.name).second) << row.name;

  // Every method the host layer asks for by name is a row: a room left out of the table, or a row
  // renamed on one side only, would fail the page at run time.
  std::set<std::string> called;
  // Finds calls such as native('readText') and captures the name; it matches single quotes and
  // plain letters only.
  const std::regex call(R"(native\('([A-Za-z]+)')");
  for (const auto& entry : std::filesystem::directory_iterator(GLYPHARY_SOURCE_DIR "/client")) {
    if (entry.path().extension() != ".js") continue;
    std::ifstream in(entry.path());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) called.insert((*it)[1]);
  }
  // Without this, a pattern that no longer matched would leave the set empty and the loop below
  // would pass without checking anything.
  ASSERT_TRUE(called.contains("readText")) << "the host layer's calls were not found";
  for (const std::string& name : called) EXPECT_NE(table.find(name), nullptr) << name;
}

}  // namespace
}  // namespace glyphary
