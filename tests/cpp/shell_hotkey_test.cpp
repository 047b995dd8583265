// The shortcut text form and replace_hotkey's one-shortcut rule.
#include <gtest/gtest.h>

#include "shell/headless_hotkey_registry.h"
#include "shell/hotkey.h"
#include "shell/hotkey_switch.h"

namespace glyphary {
namespace {

// The id puts modifiers in one order however they are typed, and letter case does not matter:
// "super+alt+z" comes back as Alt+Super+KeyZ. The GTK form drops the Key and Digit prefixes, so
// KeyZ becomes z and Digit1 becomes 1.
TEST(Hotkey, ParsesThePageFormAndUsualAliases) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"Alt+Super+KeyZ", "Alt+Super+KeyZ", "<Alt><Super>z"},
      {"Control+Shift+Digit1", "Control+Shift+Digit1", "<Control><Shift>1"},
      {"F5", "F5", "F5"},
      {"Control+Space", "Control+Space", "<Control>space"},
      {"super+alt+z", "Alt+Super+KeyZ", "<Alt><Super>z"},
      {"Ctrl+Option+Cmd+F12", "Control+Alt+Super+F12", "<Control><Alt><Super>F12"},
  };
  for (const auto& [text, id, gtk] : cases) {
    auto hotkey = parse_hotkey(text);
    ASSERT_TRUE(hotkey) << text << ": " << hotkey.error();
    EXPECT_EQ(hotkey->id(), id);
    EXPECT_EQ(hotkey->gtk_accelerator(), gtk);
  }
}

TEST(Hotkey, RejectsBadTextNamingTheFault) {
  const std::pair<std::string, std::string> cases[] = {
      {"Bogus+KeyZ", "\"Bogus\""},          {"Alt+Bogus", "\"Bogus\""},     {"Alt+", "empty token"},
      {"Alt++KeyZ", "empty token"},         {"Alt+Shift", "no key"},        {"KeyA+KeyB", "more than one key"},
      {"F0", "\"F0\""},                     {"F25", "\"F25\""},             {"Alt+Key", "\"Key\""},
  };
  for (const auto& [text, fragment] : cases) {
    auto hotkey = parse_hotkey(text);
    ASSERT_FALSE(hotkey) << text;
    // A fragment match: the wording around it may change, but the fault itself must stay in the
    // message.
    EXPECT_NE(hotkey.error().find(fragment), std::string::npos) << text << ": " << hotkey.error();
  }
}

TEST(HotkeySwitch, EveryChangeDropsThePreviousShortcutFirst) {
  HeadlessHotkeyRegistry registry;
  int presses = 0;
  HotkeySwitch hotkeys(registry, [&] { ++presses; });
  using Ids = std::vector<std::string>;

  // Blanks at both ends are trimmed, so the registry sees the bare id.
  ASSERT_TRUE(hotkeys.replace_hotkey("  Alt+Super+KeyZ\t"));
  EXPECT_EQ(registry.registered(), Ids{"Alt+Super+KeyZ"});
  // The same shortcut twice in a row succeeds both times.
  ASSERT_TRUE(hotkeys.replace_hotkey("Alt+Super+KeyZ"));
  // One count for one press: two replacements leave a single live handler.
  EXPECT_TRUE(registry.press("Alt+Super+KeyZ"));
  EXPECT_EQ(presses, 1);

  // Text that cannot be parsed still removes the working shortcut, so neither the registry nor
  // stored() keeps the old one.
  auto bad = hotkeys.replace_hotkey("Alt+Nonsense");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("快捷键写法不对："));
  EXPECT_EQ(registry.registered(), Ids{});
  EXPECT_FALSE(hotkeys.stored());

  // occupy() makes the registration itself fail. F5 goes in first so that the empty list
  // afterwards shows it was dropped and not put back.
  registry.occupy("Control+KeyK");
  ASSERT_TRUE(hotkeys.replace_hotkey("F5"));
  EXPECT_EQ(hotkeys.replace_hotkey("Control+KeyK"), std::unexpected(std::string("这个快捷键已被别的软件或系统占用，换一个试试")));
  EXPECT_EQ(registry.registered(), Ids{});

  ASSERT_TRUE(hotkeys.replace_hotkey("F5"));
  // Blank text is a success that clears F5, not a parse error.
  ASSERT_TRUE(hotkeys.replace_hotkey(" "));
  EXPECT_EQ(registry.registered(), Ids{});
}

}  // namespace
}  // namespace glyphary
