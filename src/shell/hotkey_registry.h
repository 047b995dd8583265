#pragma once
// The system-wide shortcut service: grabs a key combination for the whole desktop.
#include <functional>

#include "shell/hotkey.h"

namespace glyphary {

class HotkeyRegistry {
 public:
  virtual ~HotkeyRegistry() = default;
  // Main thread. False when the combination cannot be grabbed (another program or the system
  // holds it, or no grab is possible). `on_press` runs on the main thread at each press.
  virtual bool register_hotkey(const Hotkey& hotkey, std::function<void()> on_press) = 0;
  // Main thread. Releases a combination registered before; failures are of no interest.
  virtual void unregister_hotkey(const Hotkey& hotkey) = 0;
};

}  // namespace glyphary
