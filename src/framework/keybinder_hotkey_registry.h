#pragma once
// The shortcut service of the X11 desktop, through keybinder: a passive key grab on the root
// window, so the combination works whichever program has the focus. Without an X11 display
// (Wayland) no grab is possible and every combination is refused.
#include <map>
#include <memory>
#include <string>

#include "shell/hotkey_registry.h"

namespace glyphary {

class KeybinderHotkeyRegistry final : public HotkeyRegistry {
 public:
  // Main thread, after GTK is initialised.
  KeybinderHotkeyRegistry();
  ~KeybinderHotkeyRegistry() override;

  bool register_hotkey(const Hotkey& hotkey, std::function<void()> on_press) override;
  void unregister_hotkey(const Hotkey& hotkey) override;

 private:
  // Keyed by the accelerator text; the handler's address is what keybinder hands back.
  std::map<std::string, std::unique_ptr<std::function<void()>>> m_bound;
};

}  // namespace glyphary
