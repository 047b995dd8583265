// Desktop commands waited for within a deadline: one that never ends costs the deadline and no
// more, whether it is stuck before reading its input or after; killed, it takes what it started
// with it; left, it runs on.
#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/inherited_command.h"
#include "platform/os_error.h"
#include "temp_folder.h"

namespace glyphary {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kShort{300};

// The number a started script wrote to `file`, waited for.
pid_t written_pid(const std::string& file) {
  for (const auto end = Steady::now() + 60s; Steady::now() < end; std::this_thread::sleep_for(10ms)) {
    std::ifstream in(file);
    pid_t pid = 0;
    if (in >> pid && pid > 0) return pid;
  }
  return 0;
}

// True once nothing runs as `pid` any more (a zombie waiting for its new parent counts as gone soon).
bool ends(pid_t pid) {
  for (const auto end = Steady::now() + 60s; Steady::now() < end; std::this_thread::sleep_for(10ms))
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  return false;
}

TEST(InheritedCommand, AnswersTheExitStatusOfACommandThatEnds) {
  EXPECT_EQ(run_inherited_command({"sh", "-c", "exit 3"}, {kShort * 100, AtDeadline::Kill}), 3);
  EXPECT_EQ(run_inherited_command({"sh", "-c", "cat >/dev/null"}, {kShort * 100, AtDeadline::Kill}, "text"), 0);
  EXPECT_EQ(run_inherited_command({"glyphary-no-such-command"}, {kShort, AtDeadline::Kill}).error(),
            os_error_text(ENOENT));
}

TEST(InheritedCommand, ACommandStillRunningAtItsDeadlineIsKilledWithWhatItStarted) {
  test::TempFolder temp;
  const std::string pid_file = temp / "pid";
  // Waits for a child of its own, as a launcher waits for the bus or the program it starts.
  const std::string script = "sleep 600 & echo $! > '" + pid_file + "'; wait";
  const struct {
    const char* what;
    std::optional<std::string> input;
  } cases[] = {
      {"without input", std::nullopt},
      // More than a pipe holds, never read: the feeding is bounded too.
      {"with input it never reads", std::string(4 << 20, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(pid_file.c_str());
    const auto start = Steady::now();
    auto ran = run_inherited_command({"sh", "-c", script}, {kShort, AtDeadline::Kill}, c.input);
    EXPECT_LT(Steady::now() - start, 30s);
    ASSERT_FALSE(ran.has_value());
    EXPECT_EQ(ran.error(), os_error_text(ETIMEDOUT));
    const pid_t started = written_pid(pid_file);
    ASSERT_GT(started, 0);
    EXPECT_TRUE(ends(started)) << "what the command started runs on";
  }
}

TEST(InheritedCommand, ACommandLeftAtItsDeadlineRunsOn) {
  test::TempFolder temp;
  const std::string pid_file = temp / "pid";
  auto ran = run_inherited_command({"sh", "-c", "echo $$ > '" + pid_file + "'; exec sleep 600"}, {kShort, AtDeadline::Leave});
  EXPECT_EQ(ran, kStillRunning);
  const pid_t left = written_pid(pid_file);
  ASSERT_GT(left, 0);
  EXPECT_EQ(::kill(left, 0), 0);
  ::kill(left, SIGKILL);
  EXPECT_TRUE(ends(left));
}

}  // namespace
}  // namespace glyphary
