/*
 * Tests how a script reaches a design application: choosing its code, escaping text, building the
 * AppleScript, running osascript and reading its failures. The first tests compare functions with
 * tables of expected results, while the later ones start real processes. The script folder tests
 * put a fake osascript first on PATH; this changes the environment of the whole process, so their
 * teardown has to restore it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "automation/applescript_escape.h"
#include "platform/captured_command.h"
#include "automation/jsx_method.h"
#include "automation/jsx_script.h"
#include "automation/output_text.h"
#include "platform/utf8.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

// Backslashes have to be doubled before quotes are escaped, or the backslashes added for the
// quotes would be doubled too. A backslash followed by a quote thus becomes three backslashes and
// a quote.
TEST(AppleScriptEscape, DoublesBackslashesThenEscapesQuotesAndLeavesTheRest) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"/Applications/Adobe Photoshop 2025.app", "/Applications/Adobe Photoshop 2025.app"},
      {"a\"b", "a\\\"b"},
      {"a\\b", "a\\\\b"},
      {"\\\"", "\\\\\\\""},
      {"end\\", "end\\\\"},
      {"line\nbreak\r\ttab", "line\nbreak\r\ttab"},
      {"字体 «class utf8»", "字体 «class utf8»"},
  };
  for (const auto& [text, escaped] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(applescript_escape(text), escaped);
  }
}

TEST(JsxAppleScript, IsTheSixLinesWithTheVerbOfTheKind) {
  EXPECT_EQ(jsx_applescript(TargetKind::Photoshop, "/tmp/quillon-client/jsx-1-0.jsx", "/Applications/PS.app"),
            "set c to read (POSIX file \"/tmp/quillon-client/jsx-1-0.jsx\") as «class utf8»\n"
            "with timeout of 60 seconds\n"
            "tell application \"/Applications/PS.app\"\n"
            "do javascript c\n"
            "end tell\n"
            "end timeout");
  // A quote in the file path and a backslash in the application path show that both inserted texts
  // are escaped.
  EXPECT_EQ(jsx_applescript(TargetKind::InDesign, "/t/\"q\".jsx", "/A\\B.app"),
            "set c to read (POSIX file \"/t/\\\"q\\\".jsx\") as «class utf8»\n"
            "with timeout of 60 seconds\n"
            "tell application \"/A\\\\B.app\"\n"
            "do script c language javascript\n"
            "end tell\n"
            "end timeout");
  // The line breaks around the verb make the search match a whole line and not part of a longer
  // one.
  for (TargetKind kind : {TargetKind::Illustrator, TargetKind::CorelDraw})
    EXPECT_NE(jsx_applescript(kind, "f", "a").find("\ndo javascript c\n"), std::string::npos);
}

TEST(JsxCode, TakesTheTextForTheKindElseCodeElseNothing) {
  struct Case {
    const char* a;
    TargetKind kind;
    const char* code;
  };
  // A matching entry counts when it is a text, even an empty one, so "ps":"" gives nothing instead
  // of "C". A number or a missing entry falls through to `code`, as for CorelDraw, which finds no
  // entry among ps, ai and id.
  const Case cases[] = {
      {R"({"codes":{"ps":"P","ai":"A","id":"I"},"code":"C"})", TargetKind::Illustrator, "A"},
      {R"({"codes":{"ps":"P","ai":"A","id":"I"},"code":"C"})", TargetKind::InDesign, "I"},
      {R"({"codes":{"ps":"P","ai":"A","id":"I"},"code":"C"})", TargetKind::CorelDraw, "C"},
      {R"({"codes":{"ps":1},"code":"C"})", TargetKind::Photoshop, "C"},
      {R"({"codes":{"ps":null}})", TargetKind::Photoshop, ""},
      {R"({"codes":["P"],"code":"C"})", TargetKind::Photoshop, "C"},
      {R"({"codes":{"ps":""},"code":"C"})", TargetKind::Photoshop, ""},
      {R"({"code":5})", TargetKind::Photoshop, ""},
      {R"("codes")", TargetKind::Photoshop, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(jsx_code_for(Json::parse(c.a), c.kind), c.code);
  }
}

TEST(JsxFailure, NamesRefusedAutomationAndKeepsWhatFollowsTheFirstMarker) {
  // NOPERM is recognised only as the whole text: with a space after it, it is an ordinary message
  // that merely gets trimmed. With two markers the cut comes after the first, so the second stays
  // in the result.
  const std::pair<std::string, std::string> cases[] = {
      {"NOPERM", "NOPERM:Adobe InDesign"},
      {"NOPERM ", "NOPERM"},
      {"0:40: execution error: Adobe InDesign got an error: Boom (-2700)",
       "Adobe InDesign got an error: Boom (-2700)"},
      {"a execution error: b execution error: c", "b execution error: c"},
      {"ends with execution error:", ""},
      {"  no marker here \n", "no marker here"},
      {"execution error:\u3000全角空格\u3000", "全角空格"},
      {"Execution Error: case matters", "Execution Error: case matters"},
      {"", ""},
  };
  for (const auto& [error, text] : cases) {
    SCOPED_TRACE(error);
    EXPECT_EQ(jsx_failure_text(error, "Adobe InDesign"), text);
  }
}

TEST(JsxFailure, RetriesOnlyTheThreeTransientCodes) {
  // The parentheses belong to the match: "-600" lacks them, and "(-6000)" only begins like a
  // listed code, so neither is retried.
  const std::pair<const char*, bool> cases[] = {
      {"x (-600)", true},  {"(-609) y", true},  {"execution error: timed out (-1712)", true},
      {"(-1743)", false},  {"-600", false},     {"(-6000)", false},
      {"(-2700)", false},  {"NOPERM", false},
  };
  for (const auto& [error, transient] : cases) {
    SCOPED_TRACE(error);
    EXPECT_EQ(jsx_error_is_transient(error), transient);
  }
}

TEST(OutputText, ReplacesInvalidBytesAndTrimsUnicodeWhiteSpace) {
  // Neither 0xff nor 0xfe can be part of a UTF-8 sequence, so each byte gets a replacement
  // character of its own.
  EXPECT_EQ(lossy_utf8("ok \xff\xfe end"), "ok \uFFFD\uFFFD end");
  EXPECT_EQ(lossy_utf8("字"), "字");
  EXPECT_EQ(lossy_utf8(""), "");
  // U+3000 and U+00A0 take several bytes in UTF-8, so a trim that looks at single bytes for ASCII
  // spaces would leave them.
  EXPECT_EQ(trim_white_space(" \t\r\n\u3000a b\u00a0\n"), "a b");
  EXPECT_EQ(trim_white_space("\n\n"), "");
}

TEST(RunCommand, CapturesBothOutputsAndTheStatusWithoutAShell) {
  auto ran = run_captured_command({"sh", "-c", "printf 'out'; printf 'err' >&2; exit 3"});
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(ran->status, 3);
  EXPECT_EQ(ran->out, "out");
  EXPECT_EQ(ran->err, "err");

  // Both pipes full at once must not block the command.
  auto big = run_captured_command({"sh", "-c", "head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2"});
  ASSERT_TRUE(big) << big.error();
  // Three million bytes are far more than a pipe holds, so the full sizes arrive only if both
  // outputs are drained while the command runs.
  EXPECT_EQ(big->out.size(), 3000000u);
  EXPECT_EQ(big->err.size(), 3000000u);

  // An argument is one argument, whatever it holds.
  auto literal = run_captured_command({"printf", "%s", "$(touch /tmp/x); `id` \"q\""});
  ASSERT_TRUE(literal);
  // The text comes back unchanged, which shows that no shell expanded the $(...) or the
  // backquotes.
  EXPECT_EQ(literal->out, "$(touch /tmp/x); `id` \"q\"");

  auto missing = run_captured_command({"glyphary-no-such-command"});
  ASSERT_FALSE(missing);
  // A command that cannot be started is an error of the call itself, not an exit status such as
  // the 127 a shell would report.
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// Points XDG_RUNTIME_DIR at a fresh private folder and PATH at one holding a fake osascript that
// succeeds.
class ScriptFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/glyphary-jsx-XXXXXX";
    m_root = mkdtemp(pattern);
    fs::create_directories(m_root / "run");
    fs::permissions(m_root / "run", fs::perms::owner_all);
    fs::create_directories(m_root / "bin");
    // The fake prints the script folder's listing, so the result of run_jsx_script tells which
    // file was there while osascript ran.
    std::ofstream(m_root / "bin" / "osascript") << "#!/bin/sh\nls \"$XDG_RUNTIME_DIR/quillon-client\"\n";
    fs::permissions(m_root / "bin" / "osascript", fs::perms::owner_all);
    // An empty text stands for "not set" here, and TearDown then removes the variable.
    m_old_runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    m_old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("XDG_RUNTIME_DIR", (m_root / "run").c_str(), 1);
    // The fake's folder goes in front to win the search, and the old PATH stays behind it because
    // the fake itself needs ls.
    setenv("PATH", ((m_root / "bin").string() + ":" + m_old_path).c_str(), 1);
  }
  void TearDown() override {
    if (m_old_runtime.empty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", m_old_runtime.c_str(), 1);
    setenv("PATH", m_old_path.c_str(), 1);
    fs::remove_all(m_root);
  }
  fs::path folder() const { return m_root / "run" / "quillon-client"; }
  static TargetApp photoshop() { return TargetApp{"PS", "/Applications/PS.app", "com.adobe.Photoshop", TargetKind::Photoshop, 1}; }

  fs::path m_root;
  std::string m_old_runtime;
  std::string m_old_path;
};

TEST_F(ScriptFolderTest, WritesTheScriptWhereOsascriptReadsItAndRemovesIt) {
  // The counter is read before the run because the run uses its current value in the file name:
  // process 42 with counter 7 gives "jsx-42-7.jsx".
  const std::uint64_t n = JSX_COUNTER.load();
  auto ran = run_jsx_script(photoshop(), "code");
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(*ran, "jsx-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".jsx");
  EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(ScriptFolderTest, ReplacesAStaleFileOfTheSameNameWithoutFollowingIt) {
  fs::create_directories(folder());
  fs::permissions(folder(), fs::perms::owner_all);
  const fs::path outside = m_root / "outside.txt";
  std::ofstream(outside) << "keep";
  const std::uint64_t n = JSX_COUNTER.load();
  // Plants a link under the exact name the next run will use. Opening that name for writing
  // without removing the link would overwrite outside.txt.
  fs::create_symlink(outside, folder() / ("jsx-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".jsx"));
  ASSERT_TRUE(run_jsx_script(photoshop(), "code"));
  std::ifstream in(outside);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "keep");
  EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(ScriptFolderTest, RefusesAFolderOthersControlWithoutWritingIntoIt) {
  // A symbolic link in place of the folder could be turned elsewhere between writing and reading.
  fs::create_directories(m_root / "elsewhere");
  fs::create_directory_symlink(m_root / "elsewhere", folder());
  auto linked = run_jsx_script(photoshop(), "code");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), "Not a directory (os error 20)");
  // Checks the link's destination, since an error alone would not show that nothing had been
  // written first.
  EXPECT_TRUE(fs::is_empty(m_root / "elsewhere"));
  fs::remove(folder());

  // One others may enter is refused, not repaired.
  fs::create_directories(folder());
  fs::permissions(folder(), fs::perms::all);
  auto open = run_jsx_script(photoshop(), "code");
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error(), "Permission denied (os error 13)");
  EXPECT_EQ(fs::status(folder()).permissions(), fs::perms::all);
  EXPECT_TRUE(fs::is_empty(folder()));

  if (geteuid() != 0) GTEST_SKIP() << "handing the folder to another user needs root";
  // The mode is made private again, which leaves the foreign owner as the only reason to refuse
  // the folder.
  fs::permissions(folder(), fs::perms::owner_all);
  ASSERT_EQ(chown(folder().c_str(), 65534, 65534), 0);
  auto foreign = run_jsx_script(photoshop(), "code");
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error(), "Permission denied (os error 13)");
  EXPECT_TRUE(fs::is_empty(folder()));
}

TEST_F(ScriptFolderTest, ReportsAFolderThatCannotBeMade) {
  // A regular file takes the folder's name, and the expected error tells what was found there, not
  // merely that the name exists.
  std::ofstream(folder()) << "a file in the way";
  auto ran = run_jsx_script(photoshop(), "code");
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace glyphary
