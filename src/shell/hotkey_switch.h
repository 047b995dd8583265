#pragma once
// `replace_hotkey`: the program holds at most one global shortcut; every change first drops the
// previous one, so a failed change leaves none (the page then re-applies the old one).
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "shell/hotkey.h"
#include "shell/hotkey_registry.h"

namespace glyphary {

class HotkeySwitch {
 public:
  // `on_hotkey` runs at each press of the registered shortcut.
  HotkeySwitch(HotkeyRegistry& registry, std::function<void()> on_hotkey)
      : m_registry(registry), m_on_hotkey(std::move(on_hotkey)) {}

  // Main thread. Empty `accel` (after trimming white space) leaves no shortcut.
  std::expected<void, std::string> replace_hotkey(const std::string& accel);

  // The shortcut registered now, if any.
  std::optional<Hotkey> stored() const;

 private:
  HotkeyRegistry& m_registry;
  std::function<void()> m_on_hotkey;
  mutable std::mutex m_mutex;
  std::optional<Hotkey> m_stored;  // STORED_HOTKEY
};

}  // namespace glyphary
