/*
 * Runs the window, menu and tray handlers against a FakeWindowHost and compares the calls it
 * recorded, in order. A show has two halves: the policy, show, unminimize and focus calls are made
 * at once, while activate and a second focus wait in a task posted by another thread, which
 * finish_activation plays. Close requests and the quit key also depend on the global flags
 * QUITTING and CLOSE_TO_BACKGROUND, so the fixture resets both around each of its tests. The last
 * two tests need no host: one checks the menu rows, the other where menu events are delivered.
 */
#include <gtest/gtest.h>

#include "native/flags.h"
#include "shell/menu_events.h"
#include "shell/menu_model.h"
#include "shell/tray.h"
#include "shell/window_events.h"
#include "shell/window_visibility.h"
#include "shell_fake_window_host.h"

namespace glyphary {
namespace {

using Calls = std::vector<std::string>;
const Calls kShown{"regular", "show", "unminimize", "focus"};
const Calls kHidden{"hide", "accessory"};

// The flags outlive a test: one that quits leaves QUITTING true, which would let the close
// requests of the next one through.
class WindowShell : public ::testing::Test {
 protected:
  void SetUp() override { reset_flags(); }
  void TearDown() override { reset_flags(); }
  static void reset_flags() {
    QUITTING = false;
    CLOSE_TO_BACKGROUND = true;
  }
  // After a show: the activation thread's post, played as the main thread.
  static void finish_activation(FakeWindowHost& host) {
    // run_posted waits up to ten seconds. A failed ASSERT returns from this helper alone, so the
    // calling test carries on.
    ASSERT_TRUE(host.run_posted()) << "the activation after show never arrived";
  }
};

TEST_F(WindowShell, ShowSetsThePolicyFirstThenActivatesAndFocusesLater) {
  FakeWindowHost& host = FakeWindowHost::make();
  show_main_window(host);
  EXPECT_EQ(host.calls, kShown);
  finish_activation(host);
  EXPECT_EQ(host.calls, (Calls{"regular", "show", "unminimize", "focus", "activate", "focus"}));
}

TEST_F(WindowShell, WithoutTheWindowOnlyThePolicyChangesAndTheActivationStillRuns) {
  FakeWindowHost& host = FakeWindowHost::make();
  host.window = false;
  show_main_window(host);
  finish_activation(host);
  hide_main_window(host);
  // Without a window, show, unminimize and both focus calls drop out, and so does hide; the policy
  // changes and activate remain.
  EXPECT_EQ(host.calls, (Calls{"regular", "activate", "accessory"}));
}

TEST_F(WindowShell, HideHidesBeforeLeavingTheTaskBar) {
  FakeWindowHost& host = FakeWindowHost::make();
  hide_main_window(host);
  EXPECT_EQ(host.calls, kHidden);
}

TEST_F(WindowShell, ToggleHidesOnlyAVisibleUnminimisedFocusedWindow) {
  const std::unexpected<std::string> broken("query failed");
  struct Case {
    const char* name;
    bool window;
    std::expected<bool, std::string> visible, minimized, focused;
    bool hides;
  };
  // A failed query counts as the answer no. That blocks hiding for visibility and focus, but for
  // minimised it means not minimised: the window in "minimised unknown, focused" is still hidden.
  const Case cases[] = {
      {"in front with focus", true, true, false, true, true},
      {"no window", false, true, false, true, false},
      {"hidden", true, false, false, true, false},
      {"visibility unknown", true, broken, false, true, false},
      {"minimised", true, true, true, true, false},
      {"minimised unknown, focused", true, true, broken, true, true},
      {"behind another application", true, true, false, false, false},
      {"focus unknown", true, true, false, broken, false},
  };
  for (const Case& c : cases) {
    FakeWindowHost& host = FakeWindowHost::make();
    host.window = c.window;
    host.visible = c.visible;
    host.minimized = c.minimized;
    host.focused = c.focused;
    toggle_main_window(host);
    if (c.hides) {
      EXPECT_EQ(host.calls, kHidden) << c.name;
    } else {
      EXPECT_EQ(host.calls.front(), "regular") << c.name;
      finish_activation(host);
    }
  }
}

TEST_F(WindowShell, CloseRequestHidesOnlyWhileCloseToBackgroundIsOnAndNoQuitIsUnderWay) {
  struct Case {
    WindowEvent event;
    bool quitting, close_to_background, prevented;
  };
  // A true result means the close is stopped. It takes all three: a close request,
  // close-to-background on and no quit under way. Focused and Destroyed do nothing even with both
  // flags right.
  const Case cases[] = {
      {WindowEvent::CloseRequested, false, true, true},
      {WindowEvent::CloseRequested, false, false, false},
      {WindowEvent::CloseRequested, true, true, false},
      {WindowEvent::Focused, false, true, false},
      {WindowEvent::Destroyed, false, true, false},
  };
  for (const Case& c : cases) {
    FakeWindowHost& host = FakeWindowHost::make();
    QUITTING = c.quitting;
    CLOSE_TO_BACKGROUND = c.close_to_background;
    EXPECT_EQ(on_window_event(host, c.event), c.prevented);
    EXPECT_EQ(host.calls, c.prevented ? kHidden : Calls{});
    EXPECT_TRUE(host.exits.empty());
  }
}

TEST_F(WindowShell, QuitKeyHidesWhileCloseToBackgroundIsOnAndQuitsOtherwise) {
  FakeWindowHost& host = FakeWindowHost::make();
  on_app_menu_event(host, "quit-key");
  on_app_menu_event(host, "quit-key");  // pressed again while hidden: hidden again, still running
  EXPECT_EQ(host.calls, (Calls{"hide", "accessory", "hide", "accessory"}));
  EXPECT_FALSE(QUITTING);
  EXPECT_TRUE(host.exits.empty());

  // Ids must match exactly: a trailing blank or a capital makes another id, and "quit" and "show"
  // belong to the tray menu. The call count stays at the four made above.
  for (const char* other : {"quit", "show", "quit-key ", "Quit-key", ""}) on_app_menu_event(host, other);
  EXPECT_EQ(host.calls.size(), 4u);
  EXPECT_TRUE(host.exits.empty());

  CLOSE_TO_BACKGROUND = false;
  on_app_menu_event(host, "quit-key");
  EXPECT_TRUE(QUITTING);
  EXPECT_EQ(host.exits, std::vector<int>{0});
  // Once quitting, a close request proceeds even with close-to-background back on.
  CLOSE_TO_BACKGROUND = true;
  EXPECT_FALSE(on_window_event(host, WindowEvent::CloseRequested));
  on_app_menu_event(host, "quit-key");
  // QUITTING does not swallow a repeat: the second press asks to exit again, although
  // close-to-background is back on and would otherwise have hidden the window.
  EXPECT_EQ(host.exits, (std::vector<int>{0, 0}));
}

TEST_F(WindowShell, WithNoTrayHostTheBackgroundIsTheTaskBarNotHiding) {
  struct Case {
    const char* label;
    bool tray_host, window;
    Calls calls;
    int minimised;
  };
  const Case cases[] = {
      {"a tray host: hidden, off the task bar", true, true, kHidden, 0},
      {"no tray host: minimised, still on the task bar", false, true, {}, 1},
      {"no tray host, no window: nothing", false, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (bool by_quit_key : {false, true}) {
      FakeWindowHost& host = FakeWindowHost::make();
      host.window = c.window;
      int minimised = 0;
      int asked = 0;
      // The first function answers whether there is a tray host, counting each question through
      // the comma operator; the second minimises. Both capture this iteration's locals by
      // reference, so they must not be called after it ends.
      const BackgroundPlace place{[&] { return ++asked, c.tray_host; }, [&] { ++minimised; }};
      if (by_quit_key) on_app_menu_event(host, "quit-key", place);
      else EXPECT_TRUE(on_window_event(host, WindowEvent::CloseRequested, place));
      // Minimising goes through the place's own function, so without a tray host host.calls stays
      // empty: no hide and no policy change.
      EXPECT_EQ(host.calls, c.calls);
      EXPECT_EQ(minimised, c.minimised);
      EXPECT_EQ(asked, 1) << "the tray host is asked at each close";
      EXPECT_TRUE(host.exits.empty());
    }
  }
  // Quitting is not sent anywhere, tray host or not.
  FakeWindowHost& host = FakeWindowHost::make();
  int minimised = 0;
  QUITTING = true;
  // With no tray host this close would have minimised, as in the second case; QUITTING overrides
  // that and lets it through.
  EXPECT_FALSE(on_window_event(host, WindowEvent::CloseRequested, {[] { return false; }, [&] { ++minimised; }}));
  EXPECT_EQ(minimised, 0);
}

TEST_F(WindowShell, TrayQuitAlwaysQuitsAndShowBringsTheWindowBack) {
  FakeWindowHost& host = FakeWindowHost::make();
  on_tray_menu_event(host, "quit-key");
  on_tray_menu_event(host, "shows");
  EXPECT_TRUE(host.calls.empty());
  on_tray_menu_event(host, "show");
  EXPECT_EQ(host.calls, kShown);
  finish_activation(host);
  EXPECT_FALSE(QUITTING);
  // CLOSE_TO_BACKGROUND is still true from SetUp, which would turn the quit key into a hide; the
  // tray's quit ignores it.
  on_tray_menu_event(host, "quit");
  EXPECT_TRUE(QUITTING);
  EXPECT_EQ(host.exits, std::vector<int>{0});
}

TEST_F(WindowShell, OnlyReleasingTheLeftButtonOnTheTrayIconShowsTheWindow) {
  using K = TrayIconEvent::Kind;
  using B = TrayIconEvent::Button;
  using S = TrayIconEvent::State;
  // Each row differs from the accepted event, a left Click going Up, in one field, so a handler
  // that skips the check of kind, button or state fails here.
  const TrayIconEvent ignored[] = {
      {K::Click, B::Left, S::Down},     {K::Click, B::Right, S::Up},      {K::Click, B::Middle, S::Up},
      {K::DoubleClick, B::Left, S::Up}, {K::Enter, B::Left, S::Up},       {K::Leave, B::Left, S::Up},
      {K::Move, B::Left, S::Up},
  };
  FakeWindowHost& host = FakeWindowHost::make();
  for (const TrayIconEvent& event : ignored) on_tray_icon_event(host, event);
  EXPECT_TRUE(host.calls.empty());
  // Shown already: a click brings it forward again rather than hiding it.
  on_tray_icon_event(host, {K::Click, B::Left, S::Up});
  EXPECT_EQ(host.calls, kShown);
  finish_activation(host);
}

TEST_F(WindowShell, ReopenShowsAndOtherRunEventsAreTheFrameworks) {
  FakeWindowHost& host = FakeWindowHost::make();
  on_run_event(host, RunEvent::Ready);
  on_run_event(host, RunEvent::ExitRequested);
  EXPECT_TRUE(host.calls.empty());
  on_run_event(host, RunEvent::Reopen);
  EXPECT_EQ(host.calls, kShown);
  finish_activation(host);
}

TEST(MenuModel, HoldsTheThreeSubmenusAndTheTrayMenuInOrder) {
  auto texts = [](const std::vector<MenuItemRow>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.emplace_back(item.kind == MenuItemKind::Separator ? "-" : item.text);
    return out;
  };
  auto menu = app_menu_rows();
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].text, "Glyphary");
  EXPECT_EQ(texts(menu[0].items), (std::vector<std::string>{"关于Glyphary", "-", "隐藏Glyphary", "隐藏其他", "全部显示",
                                                            "-", "退出Glyphary"}));
  EXPECT_EQ(menu[1].text, "编辑");
  EXPECT_EQ(texts(menu[1].items), (std::vector<std::string>{"撤销", "重做", "-", "剪切", "拷贝", "粘贴", "全选"}));
  EXPECT_EQ(menu[2].text, "窗口");
  EXPECT_EQ(texts(menu[2].items), (std::vector<std::string>{"最小化", "关闭窗口"}));
  EXPECT_EQ(texts(tray_menu_rows()), (std::vector<std::string>{"显示Glyphary", "-", "退出Glyphary"}));

  // Only the program's own items carry ids, unique across both menus; only quit-key has a key.
  std::vector<std::string> ids;
  for (const auto& submenu : menu)
    for (const auto& item : submenu.items) {
      if (item.kind == MenuItemKind::Plain) ids.emplace_back(item.id);
      if (item.id == "quit-key") EXPECT_EQ(item.accelerator, "CmdOrCtrl+Q");
      else EXPECT_TRUE(item.accelerator.empty());
    }
  for (const auto& item : tray_menu_rows())
    if (item.kind == MenuItemKind::Plain) ids.emplace_back(item.id);
  // Collected in walking order, the application menu before the tray, so the exact list also rules
  // out a repeated id.
  EXPECT_EQ(ids, (std::vector<std::string>{"quit-key", "show", "quit"}));
}

TEST(MenuEventsTest, TheApplicationHandlerSeesEveryEventOnceInstalled) {
  MenuEvents events;
  std::vector<std::string> own, app;
  auto tray = [&own](const std::string& id) { own.push_back(id); };
  // No handler and no tray function: this event is dropped, and the later install does not replay
  // it.
  events.deliver("quit-key");
  events.deliver("show", tray);
  events.set_app_handler([&app](const std::string& id) { app.push_back(id); });
  events.deliver("quit-key");
  events.deliver("quit", tray);
  // The tray function runs with or without the handler; "quit" reaches both, so installing one
  // does not take events from the other.
  EXPECT_EQ(own, (std::vector<std::string>{"show", "quit"}));
  EXPECT_EQ(app, (std::vector<std::string>{"quit-key", "quit"}));
}

}  // namespace
}  // namespace glyphary
