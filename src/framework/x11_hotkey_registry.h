#pragma once
// The shortcut service of the X11 desktop: a passive key grab on the root window, so the
// combination works whichever program has the focus. Without an X11 display (Wayland) no grab is
// possible and every combination is refused.
//
// When the keyboard map changes (another layout, a second keyboard, a tool that rewrites the map)
// the keys are grabbed anew, and a combination is never let go before its new grab is in place:
// a press arriving while it was let go would reach no one.
#include <gdk/gdk.h>

#include <map>
#include <string>
#include <vector>

#include "shell/hotkey_registry.h"

namespace glyphary {

class X11HotkeyRegistry final : public HotkeyRegistry {
 public:
  // Main thread, after GTK is initialised.
  X11HotkeyRegistry();
  ~X11HotkeyRegistry() override;
  X11HotkeyRegistry(const X11HotkeyRegistry&) = delete;
  X11HotkeyRegistry& operator=(const X11HotkeyRegistry&) = delete;

  bool register_hotkey(const Hotkey& hotkey, std::function<void()> on_press) override;
  void unregister_hotkey(const Hotkey& hotkey) override;

 private:
  // One key code with the real modifiers that must be down, Lock and NumLock left out.
  struct KeyGrab {
    unsigned keycode = 0;
    unsigned modifiers = 0;
    auto operator<=>(const KeyGrab&) const = default;
  };
  struct Binding {
    Hotkey hotkey;
    std::function<void()> on_press;
    std::vector<KeyGrab> grabs;
  };

  // The grabs that make up `hotkey` on the current keyboard map; empty when it cannot be typed.
  std::vector<KeyGrab> grabs_for(const Hotkey& hotkey) const;
  // Those of `grabs` the server granted; another client's grab refuses one.
  std::vector<KeyGrab> grab(const std::vector<KeyGrab>& grabs);
  // Lets go of those of `grabs` that no binding but `leaving` uses.
  void ungrab(const std::vector<KeyGrab>& grabs, const Binding& leaving);
  void regrab_all();
  // Root-window events of the display; a key press there comes only from one of the grabs.
  static GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent* event, gpointer self);

  GdkDisplay* m_display = nullptr;  // null off X11
  GdkWindow* m_root = nullptr;
  GdkKeymap* m_keymap = nullptr;
  gulong m_keys_changed = 0;
  // Keyed by the shortcut's identifier.
  std::map<std::string, Binding> m_bound;
};

}  // namespace glyphary
