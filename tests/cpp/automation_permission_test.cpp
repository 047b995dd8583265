// The permission pieces the driver tests cannot reach: the settings panes (which pane, and an opener
// that cannot run), the probe states, and the marker written over whatever lies under its name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "automation/current_target.h"
#include "automation/perm_method.h"
#include "automation/permission_marker.h"
#include "framework/headless_shell.h"
#include "native/asset_scope.h"
#include "native/context.h"
#include "native/runtime.h"
#include "platform/fake/fake_font_manager.h"
#include "platform/fake/fake_volume_info.h"
#include "platform/fake/scripted_accessibility.h"
#include "platform/fake/scripted_automation_probe.h"
#include "platform/fake/scripted_workspace.h"
#include "platform/platform_services.h"
#include "platform/settings_panes.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

// The current target is process-wide: a record whose process is gone lets the next test choose afresh.
struct ForgetTarget {
  // Runs on every way out of the test, a failed ASSERT included, since that only returns from the
  // body and still destroys the locals.
  ~ForgetTarget() { CURRENT_TARGET.store(TargetApp{}); }
};

class RecordingPanes final : public SettingsPanes {
 public:
  std::expected<void, std::string> open(SettingsPane pane) override {
    // Recorded before the refusal is looked at, so a test can check which pane was asked for even
    // when opening it fails.
    opened.push_back(pane);
    if (refusal) return std::unexpected(*refusal);
    return {};
  }
  std::vector<SettingsPane> opened;
  std::optional<std::string> refusal;
};

TEST(PermMethod, SettingsPanesAreTheTargetsAndOnlyAnOpenerThatCannotRunFails) {
  test::TempFolder runtime_dir;
  ForgetTarget forget;
  const fs::path file = runtime_dir / "workspace.json";
  // Both applications carry the pid of the test process itself, which lives as long as the test,
  // so neither record is dropped as ended.
  const std::string pid = std::to_string(::getpid());
  // The stream is a temporary, closed at the end of this statement, so the whole text is in the
  // file before the workspace reads it.
  std::ofstream(file) << R"({"axTrusted": false, "apps": [
      {"name": "PS", "path": "/a/PS.app", "bundle": "com.adobe.Photoshop", "pid": )" << pid << R"(},
      {"name": "CDR", "path": "/a/CDR.app", "bundle": "com.corel.coreldrawsuite.2024.coreldraw", "pid": )" << pid << "}]}";
  ScriptedWorkspace workspace(file);
  ScriptedAutomationProbe probe(workspace);
  ScriptedAccessibility trust(workspace, default_accessibility());
  RecordingPanes panes;
  FakeFontManager fonts;
  FakeVolumeInfo volumes;
  PlatformServices platform{.font_manager = fonts, .volumes = volumes, .workspace = workspace,
                            .accessibility = trust, .automation = probe, .settings_panes = panes};
  Runtime runtime(1);
  HeadlessShell shell(nullptr, nullptr);
  AssetScope scope;
  NativeContext context{runtime, shell, scope, platform};
  const auto apps = running_design_apps(workspace);
  // ASSERT rather than EXPECT, as the cases below index apps[0] and apps[1].
  ASSERT_EQ(apps.size(), 2u);

  struct Case {
    const char* label;
    // Refers into `apps`, which must stay alive and unchanged in size while the cases are used.
    const TargetApp& target;
    const char* action;
    std::optional<std::string> refusal;
    SettingsPane pane;
    bool fails;
  };
  const Case cases[] = {
      {"Automation pane", apps[0], "settings", std::nullopt, SettingsPane::automation, false},
      {"Accessibility pane", apps[1], "settings", std::nullopt, SettingsPane::accessibility, false},
      {"Automation opener missing", apps[0], "settings", "没有找到打开程序", SettingsPane::automation, true},
      {"Accessibility reset, opener missing", apps[1], "reset", "没有找到打开程序", SettingsPane::accessibility, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The stored target alone decides the pane: the same "settings" action leads to Automation for
    // Photoshop and to Accessibility for CorelDRAW.
    CURRENT_TARGET.store(c.target);
    // The recorder is shared by the cases, so what the previous one opened has to go before the
    // exact comparison below.
    panes.opened.clear();
    panes.refusal = c.refusal;
    Reply reply = run_perm_method(context, Json{{"action", c.action}});
    EXPECT_EQ(panes.opened, std::vector<SettingsPane>{c.pane});
    if (c.fails) {
      // The error may be read only when the reply holds no value, so a wrong outcome has to stop
      // the test here.
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error(), *c.refusal);
    } else {
      ASSERT_TRUE(reply);
      EXPECT_EQ(*reply, Json(true));
    }
  }
  // A reset for CorelDRAW asks for Accessibility, opens its pane and then reports like a check.
  CURRENT_TARGET.store(apps[1]);
  // The last case left its refusal in place; without this the reset would fail at the opener and
  // never report a state.
  panes.refusal.reset();
  Reply reset = run_perm_method(context, Json{{"action", "reset"}});
  ASSERT_TRUE(reset);
  EXPECT_EQ((*reset)["state"], "denied");
  EXPECT_EQ((*reset)["ax"], true);
  // The folder is new to this test and the check comes last, so it covers the earlier calls as
  // well as the reset.
  EXPECT_FALSE(fs::exists(workspace.probes_file())) << "CorelDRAW is never probed";
}

TEST(PermMethod, ProbeStatusesNameTheirStates) {
  // Four statuses have a state of their own and the rest are "error". The match is exact: -1745
  // lies next to -1744 and 1 differs from -1 only in sign, yet neither is "ask" or "ok".
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "ok"}, {-1744, "ask"}, {-1743, "denied"}, {-600, "norun"}, {-1, "error"}, {1, "error"}, {-1745, "error"},
  };
  for (const auto& [status, state] : cases) EXPECT_STREQ(perm_state_of(status), state) << status;
}

TEST(PermissionMarker, IsWrittenAsAFreshPrivateFileOverWhateverLiesUnderItsName) {
  test::TempFolder runtime_dir;
  // Has to be set before the marker's path is asked for, as the path is built from this variable.
  ScopedEnv runtime("XDG_RUNTIME_DIR", runtime_dir.path().c_str());
  const fs::path marker = permission_marker_path();
  ASSERT_EQ(marker, fs::path(runtime_dir / "quillon-client-ask-permission"));
  const fs::path victim = runtime_dir / "victim";
  std::ofstream(victim) << "keep me";
  // A write that followed this link would land in the victim file, which is read back further
  // down.
  fs::create_symlink(victim, marker);

  ASSERT_TRUE(write_permission_marker("com.adobe.Photoshop"));
  // symlink_status does not follow links, so this holds only if the link itself was replaced by a
  // file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(marker)));
  struct stat info {};
  ASSERT_EQ(::stat(marker.c_str(), &info), 0);
  // The mask leaves the permission bits: read and write for the owner, nothing for group and
  // others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(read_permission_marker(marker), "com.adobe.Photoshop");
  std::ifstream kept(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");

  ASSERT_TRUE(write_permission_marker("com.adobe.InDesign"));
  EXPECT_EQ(read_permission_marker(marker), "com.adobe.InDesign");

  // A folder cannot be replaced: the write fails and leaves no temporary file behind.
  fs::remove(marker);
  fs::create_directory(marker);
  EXPECT_FALSE(write_permission_marker("com.adobe.Photoshop"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(runtime_dir.path())) names.push_back(entry.path().filename());
  // Directory iteration has no set order, so the names are sorted before they are compared. A
  // leftover temporary file would show up as a third name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"quillon-client-ask-permission", "victim"}));
}

}  // namespace
}  // namespace glyphary
