#pragma once
// A global shortcut read from its text form (`HotkeyAccelerator`): modifiers joined by "+" and
// one key code last, for example Alt+Super+KeyZ, Control+Shift+Digit1 or F5.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace glyphary {

enum HotkeyModifier : std::uint8_t {
  kHotkeyControl = 1,
  kHotkeyAlt = 2,
  kHotkeyShift = 4,
  kHotkeySuper = 8,
};

struct Hotkey {
  std::uint8_t modifiers = 0;  // HotkeyModifier bits
  std::string code;            // the key code as the page names it: "KeyZ", "Digit1", "F5", "Space"
  std::string keysym;          // the X key name of the same key: "z", "1", "F5", "space"

  // The canonical text, modifiers in the order Control, Alt, Shift, Super; also the shortcut's
  // identity (two texts naming the same combination give the same id).
  std::string id() const;
  // The accelerator text GTK-based grabbers take: "<Control><Alt>z".
  std::string gtk_accelerator() const;
};

// Accepts the page's form and a few usual aliases, case-insensitively (Ctrl, Option, Cmd, Meta,
// plain letters and digits). Fails with a short English description naming the offending token.
std::expected<Hotkey, std::string> parse_hotkey(std::string_view text);

}  // namespace glyphary
