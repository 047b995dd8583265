// A desktop with a simulated CorelDRAW on a virtual clock, and the driver wired to it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "coreldraw/cdr_apply.h"
#include "coreldraw/cdr_dispatch.h"
#include "coreldraw/cdr_operations.h"
#include "framework/headless_shell.h"
#include "native/asset_scope.h"
#include "native/context.h"
#include "native/runtime.h"
#include "coreldraw/trial_session.h"
#include "platform/fake/fake_coreldraw.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_font_facts.h"
#include "platform/fake/fake_font_manager.h"
#include "platform/fake/fake_volume_info.h"
#include "platform/fake/scripted_workspace.h"
#include "platform/fake/virtual_clock.h"
#include "platform/platform_services.h"

namespace glyphary {

// The two numbers must differ, since key records are sorted by which process received them.
inline constexpr std::int32_t CDR_PID = 900;
inline constexpr std::int32_t OTHER_PID = 777;

// The defaults describe an upright face with `has_han` set, so a test names only what it varies.
inline FakeFace face(std::string ps, std::string family, std::string family_zh, std::uint16_t weight,
                     bool italic = false, bool has_han = true) {
  return FakeFace{std::move(ps), "", CdrFontInfo{std::move(family), std::move(family_zh), weight, italic, has_han}};
}

// The trial session and the substitute pid are shared by the whole process, so they are reset on
// the way in and on the way out. A second world made while one is alive would wipe the first one's
// session.
struct CdrWorld {
  explicit CdrWorld(FakeCdrOptions options = {}) : corel(desktop, clock, CDR_PID, std::move(options)) {
    *TRIAL_SESSION.lock() = TrialSession{};
    set_substitute_pid(0);
    desktop.add_application(OTHER_PID);
  }
  ~CdrWorld() {
    *TRIAL_SESSION.lock() = TrialSession{};
    set_substitute_pid(0);
  }

  // Calls the apply function directly, past the action table that `dispatch` goes through.
  Reply apply(const std::string& ps, bool trial = false) {
    return cdr_apply_font(driver, CDR_PID, "CorelDRAW", Json{{"ps", ps}, {"trial", trial}});
  }
  Reply dispatch(const std::string& action, const Json& payload = Json::object(), std::int32_t pid = CDR_PID) {
    return cdr_dispatch(context, pid, "CorelDRAW", action, payload);
  }
  // Writes the session state straight in, without a `trialStart` call.
  void start_session() { *TRIAL_SESSION.lock() = TrialSession{.count = 0, .pid = CDR_PID, .active = true}; }
  // Takes the session lock for the length of the call, so don't use it while holding that lock.
  std::uint64_t session_count() { return TRIAL_SESSION.lock()->count; }

  // Key presses that reached another application than CorelDRAW (a lone key-up types nothing).
  std::size_t keys_to_others() const {
    return std::count_if(desktop.keys.begin(), desktop.keys.end(),
                         [](const KeyRecord& key) { return key.event.down && key.receiver != CDR_PID; });
  }
  // Counts key-downs only, so one press counts once, and leaves out events that carry text. An
  // event without flags counts as pressed without Command.
  std::size_t presses_of(std::uint16_t key, bool command) const {
    return std::count_if(desktop.keys.begin(), desktop.keys.end(), [&](const KeyRecord& record) {
      const bool with_command = record.event.flags && (*record.event.flags & command_flag);
      return record.event.down && !record.event.text && record.event.key == key && with_command == command;
    });
  }
  // The two edits the user made before the driver came are still there to undo, in order.
  bool user_edits_intact() const {
    // Looks at the two oldest entries, so driver edits above them don't matter. One undo too many
    // removes "C" and leaves fewer than two entries.
    const auto& stack = corel.undo_stack();
    return stack.size() >= 2 && stack[0].by_user && stack[0].after == "B" && stack[1].by_user && stack[1].after == "C";
  }

  // Members are built in this order, and later ones use earlier ones: the desktop needs the clock,
  // the platform needs the fakes, and the driver and context need the platform. Keep the order
  // when adding one.
  VirtualClock clock;
  FakeDesktop desktop{clock};
  FakeFontFacts fonts;
  FakeFontManager font_manager;
  FakeVolumeInfo volumes;
  ScriptedWorkspace workspace{"/nonexistent/workspace.json"};
  // The same desktop fills three service slots, so everything the driver does there ends up in one
  // set of records.
  PlatformServices platform{font_manager, volumes, workspace, desktop, desktop, desktop, clock, fonts};
  FakeCorelDraw corel;
  CdrDriver driver{platform};
  Runtime runtime{1};
  HeadlessShell shell{nullptr, nullptr};
  AssetScope scope;
  NativeContext context{runtime, shell, scope, platform};
};

}  // namespace glyphary
