// The start-up pieces that end or steer the process: the delayed exit and the replay of a
// permission request left by a previous run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "automation/current_target.h"
#include "automation/permission_marker.h"
#include "framework/headless_shell.h"
#include "native/asset_scope.h"
#include "native/context.h"
#include "native/runtime.h"
#include "platform/delayed_exit.h"
#include "platform/fake/fake_font_manager.h"
#include "platform/fake/fake_volume_info.h"
#include "platform/platform_services.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

// The block runs in a child process, so the exit does not end the test run. Code 4 means that no
// exit came even in the five further seconds, and only code 0 passes.
TEST(DelayedExitDeathTest, EndsTheProcessWithCodeZeroAfterAboutThreeHundredMilliseconds) {
  EXPECT_EXIT(
      {
        auto start = std::chrono::steady_clock::now();
        delayed_exit();
        // The caller goes on (its reply still travels) until the exit comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(250)) std::_Exit(3);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(0), "");
}

// Reports a list the test chooses and no frontmost application, so whatever is in front on the
// real desktop cannot influence the target.
class ListedWorkspace final : public Workspace {
 public:
  std::vector<RunningApplication> apps;
  std::vector<RunningApplication> running_applications() override { return apps; }
  std::optional<RunningApplication> frontmost_application() override { return std::nullopt; }
};

// The path follows from the name: "Photoshop A" gives "/Applications/Photoshop A.app".
RunningApplication design_app(std::string bundle, std::string name, std::int32_t pid) {
  return RunningApplication{bundle, "/Applications/" + name + ".app", name, pid};
}

// Replays a marker file from a private runtime folder and then asks CURRENT_TARGET which
// application was chosen. CURRENT_TARGET lives outside the fixture, so SetUp does not give each
// test a new one.
class MarkerReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("glyphary-marker-" + std::to_string(getpid()));
    fs::create_directories(m_dir);
    fs::permissions(m_dir, fs::perms::owner_all);  // the program's private folder
    // The value is copied, because setenv may invalidate the pointer getenv returned. The optional
    // keeps "unset" apart from "set to an empty text" for TearDown.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) m_old_runtime = old;
    setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    // The order matters: two entries share a bundle to show that the first one wins, and
    // Illustrator stands last so that a replay of it can be told from the fallback to the first
    // entry.
    m_workspace.apps = {design_app("com.adobe.Photoshop", "Photoshop A", getpid()),
                        design_app("com.adobe.Photoshop", "Photoshop B", getpid()),
                        design_app("com.adobe.illustrator", "Illustrator", getpid())};
  }
  void TearDown() override {
    if (m_old_runtime) setenv("XDG_RUNTIME_DIR", m_old_runtime->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(m_dir);
  }

  fs::path marker() const { return m_dir / "quillon-client-ask-permission"; }
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before replay reads it.
  void write_marker(const std::string& bytes) { std::ofstream(marker(), std::ios::binary) << bytes; }
  // Builds a new context for each replay. The context comes last because it refers to the objects
  // above it, which are destroyed after it.
  void replay() {
    Runtime runtime(1);
    HeadlessShell shell(nullptr, nullptr);
    AssetScope scope;
    FakeFontManager fonts;
    FakeVolumeInfo volumes;
    PlatformServices platform{fonts, volumes, m_workspace};
    NativeContext context{runtime, shell, scope, platform};
    replay_permission_marker(context);
  }
  std::optional<std::string> target_name() {
    auto target = CURRENT_TARGET.current(m_workspace);
    return target ? std::optional(target->name) : std::nullopt;
  }

  fs::path m_dir;
  std::optional<std::string> m_old_runtime;
  ListedWorkspace m_workspace;
};

TEST_F(MarkerReplay, TheFirstApplicationWithTheExactBundleBecomesTheTargetAndTheFileGoes) {
  write_marker("com.adobe.Photoshop");
  replay();
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_EQ(target_name(), "Photoshop A");
}

TEST_F(MarkerReplay, NothingIsTrimmedSoATrailingNewlineMatchesNoApplication) {
  // Were the newline trimmed, the target would be "Illustrator".
  write_marker("com.adobe.illustrator\n");
  replay();
  EXPECT_FALSE(fs::exists(marker()));
  // Without a stored target the first running design application stands in.
  EXPECT_EQ(target_name(), "Photoshop A");
}

TEST_F(MarkerReplay, AMarkerThatIsNotARegularFileOfOursIsNeverReplayed) {
  // The link leads to a valid bundle identifier, so following it would show up as "Illustrator"
  // below.
  fs::create_symlink(m_dir / "elsewhere", marker());
  std::ofstream(m_dir / "elsewhere") << "com.adobe.illustrator";
  replay();
  // is_symlink looks at the link itself, whereas exists would follow it to the file that has to
  // stay.
  EXPECT_FALSE(fs::is_symlink(marker()));
  EXPECT_TRUE(fs::exists(m_dir / "elsewhere"));
  EXPECT_EQ(target_name(), "Photoshop A");

  if (geteuid() != 0) GTEST_SKIP() << "handing the marker to another user needs root";
  write_marker("com.adobe.illustrator");
  ASSERT_EQ(chown(marker().c_str(), 65534, 65534), 0);
  replay();
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_EQ(target_name(), "Photoshop A");
}

TEST_F(MarkerReplay, AFileThatIsNotUtf8IsRemovedWithoutAReplay) {
  // The byte 0xff never occurs in UTF-8, so this one byte makes the whole content invalid.
  write_marker("com.adobe.\xff");
  replay();
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_EQ(target_name(), "Photoshop A");
}

}  // namespace
}  // namespace glyphary
