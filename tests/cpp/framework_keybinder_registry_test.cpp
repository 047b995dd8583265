// The X11 key grab off X11: with no X11 display open (a Wayland session, or none at all) every
// combination is refused with the one refusal text, and clearing the shortcut still succeeds.
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include "framework/keybinder_hotkey_registry.h"
#include "shell/hotkey.h"
#include "shell/hotkey_switch.h"

namespace glyphary {
namespace {

TEST(KeybinderHotkeyRegistry, RefusesEveryCombinationWithoutAnX11Display) {
  // Each test runs in a process of its own; one that opened a display would not show the case.
  if (gdk_display_get_default() != nullptr) GTEST_SKIP() << "a display is open in this process";
  KeybinderHotkeyRegistry registry;
  int presses = 0;
  HotkeySwitch hotkeys(registry, [&presses] { presses++; });
  for (const char* accel : {"Alt+Super+KeyZ", "F5", " Control+Space "}) {
    auto answer = hotkeys.replace_hotkey(accel);
    ASSERT_FALSE(answer) << accel;
    EXPECT_EQ(answer.error(), "这个快捷键已被别的软件或系统占用，换一个试试") << accel;
    EXPECT_FALSE(hotkeys.stored()) << accel;
  }
  EXPECT_TRUE(hotkeys.replace_hotkey(""));
  EXPECT_EQ(presses, 0);
}

}  // namespace
}  // namespace glyphary
