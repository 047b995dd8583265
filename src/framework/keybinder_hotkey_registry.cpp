/*
 * Hands keybinder the raw address of a heap-held handler, which on_key calls through. The map owns
 * that handler, so an entry must outlast its binding.
 */
#include "framework/keybinder_hotkey_registry.h"

#include <keybinder.h>

namespace glyphary {
namespace {

void on_key(const char*, void* data) {
  auto* handler = static_cast<std::function<void()>*>(data);
  if (*handler) (*handler)();
}

}  // namespace

KeybinderHotkeyRegistry::KeybinderHotkeyRegistry() {
  if (keybinder_supported()) keybinder_init();
}

KeybinderHotkeyRegistry::~KeybinderHotkeyRegistry() {
  for (auto& [accelerator, handler] : m_bound) keybinder_unbind(accelerator.c_str(), on_key);
}

bool KeybinderHotkeyRegistry::register_hotkey(const Hotkey& hotkey, std::function<void()> on_press) {
  // Only an X11 display offers the root-window grab; elsewhere every combination is refused.
  if (!keybinder_supported()) return false;
  const std::string accelerator = hotkey.gtk_accelerator();
  // Refused before binding: emplace would keep the old entry, and the new handler would be freed
  // while still bound.
  if (m_bound.contains(accelerator)) return false;
  auto handler = std::make_unique<std::function<void()>>(std::move(on_press));
  if (!keybinder_bind(accelerator.c_str(), on_key, handler.get())) return false;
  m_bound.emplace(accelerator, std::move(handler));
  return true;
}

void KeybinderHotkeyRegistry::unregister_hotkey(const Hotkey& hotkey) {
  auto it = m_bound.find(hotkey.gtk_accelerator());
  if (it == m_bound.end()) return;
  // Unbound first, since the erase frees both the handler and the key text passed here.
  keybinder_unbind(it->first.c_str(), on_key);
  m_bound.erase(it);
}

}  // namespace glyphary
