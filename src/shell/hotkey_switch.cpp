/*
 * Swaps the single global shortcut: releases the old one, trims and parses the new text, registers
 * it and remembers it.
 */
#include "shell/hotkey_switch.h"

#include "native/main_thread_host.h"

namespace glyphary {
namespace {

std::string trimmed(const std::string& text) {
  constexpr const char* kSpace = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  // For " F5 " first is 1 and last is 2, so the length is 2.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::expected<void, std::string> HotkeySwitch::replace_hotkey(const std::string& accel) {
  GLYPHARY_MAIN_THREAD_ONLY();
  {
    std::lock_guard lock(m_mutex);
    if (m_stored) m_registry.unregister_hotkey(*m_stored);
    m_stored.reset();
  }
  const std::string text = trimmed(accel);
  if (text.empty()) return {};
  auto hotkey = parse_hotkey(text);
  if (!hotkey) return std::unexpected("快捷键写法不对：" + hotkey.error());
  if (!m_registry.register_hotkey(*hotkey, m_on_hotkey)) return std::unexpected(std::string("这个快捷键已被别的软件或系统占用，换一个试试"));
  // Stored only after the grab succeeded; the lock is for `stored`, which has no main-thread
  // check.
  std::lock_guard lock(m_mutex);
  m_stored = std::move(*hotkey);
  return {};
}

std::optional<Hotkey> HotkeySwitch::stored() const {
  std::lock_guard lock(m_mutex);
  return m_stored;
}

}  // namespace glyphary
