/*
 * Keeps hotkeys in memory by canonical id, so two spellings of one combination collide, and runs
 * the stored handler when a press is played.
 */
#include "shell/headless_hotkey_registry.h"

namespace glyphary {

bool HeadlessHotkeyRegistry::register_hotkey(const Hotkey& hotkey, std::function<void()> on_press) {
  const std::string id = hotkey.id();
  if (m_occupied.contains(id) || m_registered.contains(id)) return false;
  m_registered.emplace(id, std::move(on_press));
  return true;
}

void HeadlessHotkeyRegistry::unregister_hotkey(const Hotkey& hotkey) { m_registered.erase(hotkey.id()); }

std::vector<std::string> HeadlessHotkeyRegistry::registered() const {
  std::vector<std::string> ids;
  for (const auto& [id, handler] : m_registered) ids.push_back(id);
  return ids;
}

bool HeadlessHotkeyRegistry::press(const std::string& id) {
  auto it = m_registered.find(id);
  if (it == m_registered.end()) return false;
  // An empty handler still counts as a press; calling an empty std::function would throw.
  if (it->second) it->second();
  return true;
}

}  // namespace glyphary
