#pragma once
// The shortcut service without a desktop (native-driver, tests): remembers what is registered
// and refuses combinations marked as held by someone else.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/hotkey_registry.h"

namespace glyphary {

class HeadlessHotkeyRegistry final : public HotkeyRegistry {
 public:
  bool register_hotkey(const Hotkey& hotkey, std::function<void()> on_press) override;
  void unregister_hotkey(const Hotkey& hotkey) override;

  // Marks a combination (by Hotkey::id) as held by another program.
  void occupy(const std::string& id) { m_occupied.insert(id); }
  // The ids registered now, in order.
  std::vector<std::string> registered() const;
  // Plays a press of `id`; false when it is not registered.
  bool press(const std::string& id);

 private:
  std::set<std::string> m_occupied;
  std::map<std::string, std::function<void()>> m_registered;
};

}  // namespace glyphary
