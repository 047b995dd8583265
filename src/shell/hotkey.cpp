/*
 * Turns shortcut text into modifier bits and one key, and turns the result back into text for
 * identity or for GTK. `parse_hotkey` splits the text at each plus sign, lowercases every token
 * and tries it first as a modifier, then as a key. The lookup tables hold lowercase names, so the
 * lowering has to come first. A key yields both a page code and an X keysym, which `id` and
 * `gtk_accelerator` join to the modifiers in one fixed order.
 */
#include "shell/hotkey.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace glyphary {
namespace {

// Changes ASCII letters only, so the locale has no say and other bytes pass unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::uint8_t> modifier_of(const std::string& token) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 11> kModifiers{{
      {"control", kHotkeyControl},
      {"ctrl", kHotkeyControl},
      {"commandorcontrol", kHotkeyControl},
      {"cmdorctrl", kHotkeyControl},
      {"alt", kHotkeyAlt},
      {"option", kHotkeyAlt},
      {"shift", kHotkeyShift},
      {"super", kHotkeySuper},
      {"command", kHotkeySuper},
      {"cmd", kHotkeySuper},
      {"meta", kHotkeySuper},
  }};
  for (const auto& [name, bit] : kModifiers)
    if (token == name) return bit;
  return std::nullopt;
}

struct Key {
  std::string code;
  std::string keysym;
};

std::optional<Key> key_of(const std::string& token) {
  auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The token is lowercase by now: "z" here and "keyz" below both give code "KeyZ" with keysym
  // "z".
  if (token.size() == 1 && letter(token[0])) return Key{"Key" + std::string(1, char(token[0] - 'a' + 'A')), token};
  if (token.size() == 4 && token.starts_with("key") && letter(token[3]))
    return Key{"Key" + std::string(1, char(token[3] - 'a' + 'A')), token.substr(3)};
  if (token.size() == 1 && digit(token[0])) return Key{"Digit" + token, token};
  if (token.size() == 6 && token.starts_with("digit") && digit(token[5])) return Key{"Digit" + token.substr(5), token.substr(5)};
  // Function keys f1 to f24. A lone "f" was already taken as a letter above; "f05" is refused for
  // its leading zero and "f25" for its range.
  if (token.size() >= 2 && token.size() <= 3 && token[0] == 'f') {
    int number = 0;
    for (std::size_t i = 1; i < token.size(); ++i) {
      if (!digit(token[i])) return std::nullopt;
      number = number * 10 + (token[i] - '0');
    }
    if (token[1] == '0' || number < 1 || number > 24) return std::nullopt;
    return Key{"F" + std::to_string(number), "F" + std::to_string(number)};
  }
  static constexpr std::array<std::array<std::string_view, 3>, 19> kNamed{{
      {"space", "Space", "space"},       {"enter", "Enter", "Return"},       {"return", "Enter", "Return"},
      {"tab", "Tab", "Tab"},             {"escape", "Escape", "Escape"},     {"esc", "Escape", "Escape"},
      {"backspace", "Backspace", "BackSpace"}, {"delete", "Delete", "Delete"}, {"home", "Home", "Home"},
      {"end", "End", "End"},             {"pageup", "PageUp", "Page_Up"},    {"pagedown", "PageDown", "Page_Down"},
      {"arrowup", "ArrowUp", "Up"},      {"arrowdown", "ArrowDown", "Down"}, {"arrowleft", "ArrowLeft", "Left"},
      {"arrowright", "ArrowRight", "Right"}, {"minus", "Minus", "minus"},  {"equal", "Equal", "equal"},
      {"comma", "Comma", "comma"},
  }};
  for (const auto& [name, code, keysym] : kNamed)
    if (token == name) return Key{std::string(code), std::string(keysym)};
  return std::nullopt;
}

// Keeps empty pieces: "ctrl++a" gives "ctrl", "" and "a", and empty text gives one empty token,
// which the parser then reports. The views point into `text`, which must outlive them.
std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  for (;;) {
    std::size_t plus = text.find('+', start);
    tokens.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) return tokens;
    start = plus + 1;
  }
}

}  // namespace

std::string Hotkey::id() const {
  std::string out;
  if (modifiers & kHotkeyControl) out += "Control+";
  if (modifiers & kHotkeyAlt) out += "Alt+";
  if (modifiers & kHotkeyShift) out += "Shift+";
  if (modifiers & kHotkeySuper) out += "Super+";
  return out + code;
}

std::string Hotkey::gtk_accelerator() const {
  std::string out;
  if (modifiers & kHotkeyControl) out += "<Control>";
  if (modifiers & kHotkeyAlt) out += "<Alt>";
  if (modifiers & kHotkeyShift) out += "<Shift>";
  if (modifiers & kHotkeySuper) out += "<Super>";
  return out + keysym;
}

std::expected<Hotkey, std::string> parse_hotkey(std::string_view text) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  std::vector<std::string_view> tokens = split_plus(text);
  Hotkey hotkey;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string token = lower(tokens[i]);
    if (token.empty()) return std::unexpected("empty token in hotkey " + quoted);
    const bool last = i + 1 == tokens.size();
    if (auto bit = modifier_of(token)) {
      if (last) return std::unexpected("hotkey " + quoted + " has modifiers but no key");
      // Setting a bit twice changes nothing, so "ctrl+control+a" equals "ctrl+a".
      hotkey.modifiers |= *bit;
      continue;
    }
    auto key = key_of(token);
    if (!key)
      return std::unexpected("couldn't identify \"" + std::string(tokens[i]) + "\" as a valid " + (last ? "key" : "modifier"));
    // A valid key before the last place: "a+b" stops here at "a".
    if (!last) return std::unexpected("hotkey " + quoted + " has more than one key (\"" + std::string(tokens[i]) + "\")");
    hotkey.code = std::move(key->code);
    hotkey.keysym = std::move(key->keysym);
  }
  // Reached only when the last token was a key: there is at least one token, and a trailing
  // modifier, an early key or an unknown token has returned above. So `code` and `keysym` are set.
  return hotkey;
}

}  // namespace glyphary
