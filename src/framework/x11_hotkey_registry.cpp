#include "framework/x11_hotkey_registry.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include <gdk/gdkx.h>

#include "native/main_thread_host.h"

namespace glyphary {
namespace {

// The eight core modifiers; the higher bits of a key event's state are buttons and the layout group.
constexpr unsigned kCoreModifiers = 0xff;
// Caps Lock and NumLock (Mod2 on every common map) do not change a shortcut: each grab is also
// taken with them down.
constexpr std::array<unsigned, 4> kIgnoredLocks{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// The real modifiers of the shortcut's modifier set; nullopt when the map binds Super to none.
std::optional<unsigned> real_modifiers(GdkKeymap* keymap, std::uint8_t modifiers) {
  unsigned real = 0;
  if (modifiers & kHotkeyControl) real |= ControlMask;
  if (modifiers & kHotkeyShift) real |= ShiftMask;
  if (modifiers & kHotkeyAlt) real |= Mod1Mask;
  if (modifiers & kHotkeySuper) {
    // Super is a virtual modifier: the keyboard map says which real one carries it (Mod4 mostly).
    auto super = GdkModifierType(GDK_SUPER_MASK);
    gdk_keymap_map_virtual_modifiers(keymap, &super);
    if (!(super & kCoreModifiers)) return std::nullopt;
    real |= super & kCoreModifiers;
  }
  return real;
}

// The modifiers that select `level` of `keycode` in the first layout, so that it gives `keyval`
// (Shift for a digit on a French map, say); nullopt when none of the usual ones does.
std::optional<unsigned> level_modifiers(GdkKeymap* keymap, unsigned keycode, int level, guint keyval) {
  for (unsigned state : {0u, unsigned(ShiftMask), unsigned(Mod5Mask), unsigned(ShiftMask | Mod5Mask)}) {
    guint found = 0;
    int found_level = 0;
    GdkModifierType consumed{};
    if (gdk_keymap_translate_keyboard_state(keymap, keycode, GdkModifierType(state), 0, &found, nullptr, &found_level,
                                            &consumed) &&
        found == keyval && found_level == level)
      return state & consumed;
  }
  return std::nullopt;
}

}  // namespace

X11HotkeyRegistry::X11HotkeyRegistry() {
  GLYPHARY_MAIN_THREAD_ONLY();
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  m_display = display;
  m_root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  m_keymap = gdk_keymap_get_for_display(display);
  gdk_window_add_filter(m_root, on_root_event, this);
  m_keys_changed = g_signal_connect_swapped(m_keymap, "keys-changed",
                                            G_CALLBACK(+[](X11HotkeyRegistry* self) { self->regrab_all(); }), this);
}

X11HotkeyRegistry::~X11HotkeyRegistry() {
  if (!m_display) return;
  g_signal_handler_disconnect(m_keymap, m_keys_changed);
  gdk_window_remove_filter(m_root, on_root_event, this);
  for (const auto& [id, binding] : m_bound) ungrab(binding.grabs, binding);
}

bool X11HotkeyRegistry::register_hotkey(const Hotkey& hotkey, std::function<void()> on_press) {
  GLYPHARY_MAIN_THREAD_ONLY();
  // Only an X11 display offers the root-window grab; elsewhere every combination is refused.
  if (!m_display || m_bound.contains(hotkey.id())) return false;
  Binding binding{hotkey, std::move(on_press), grabs_for(hotkey)};
  if (binding.grabs.empty()) return false;
  std::vector<KeyGrab> held = grab(binding.grabs);
  if (held.size() != binding.grabs.size()) {
    ungrab(held, binding);
    return false;
  }
  m_bound.emplace(hotkey.id(), std::move(binding));
  return true;
}

void X11HotkeyRegistry::unregister_hotkey(const Hotkey& hotkey) {
  GLYPHARY_MAIN_THREAD_ONLY();
  auto it = m_bound.find(hotkey.id());
  if (it == m_bound.end()) return;
  Binding leaving = std::move(it->second);
  m_bound.erase(it);
  ungrab(leaving.grabs, leaving);
}

std::vector<X11HotkeyRegistry::KeyGrab> X11HotkeyRegistry::grabs_for(const Hotkey& hotkey) const {
  const guint keyval = gdk_keyval_from_name(hotkey.keysym.c_str());
  auto modifiers = real_modifiers(m_keymap, hotkey.modifiers);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (keyval == GDK_KEY_VoidSymbol || !modifiers || !gdk_keymap_get_entries_for_keyval(m_keymap, keyval, &keys, &count))
    return {};
  std::vector<KeyGrab> grabs;
  for (gint i = 0; i < count; ++i) {
    // The first layout only: a grab holds a physical key, whichever layout is active.
    if (keys[i].group != 0) continue;
    if (auto level = level_modifiers(m_keymap, keys[i].keycode, keys[i].level, keyval))
      grabs.push_back({keys[i].keycode, *modifiers | *level});
  }
  g_free(keys);
  std::ranges::sort(grabs);
  grabs.erase(std::ranges::unique(grabs).begin(), grabs.end());
  return grabs;
}

std::vector<X11HotkeyRegistry::KeyGrab> X11HotkeyRegistry::grab(const std::vector<KeyGrab>& grabs) {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(m_display);
  const Window root = GDK_WINDOW_XID(m_root);
  std::vector<KeyGrab> held;
  for (const KeyGrab& grab : grabs) {
    // Taking a combination this client already holds replaces its grab: it is never let go.
    gdk_x11_display_error_trap_push(m_display);
    for (unsigned locks : kIgnoredLocks)
      XGrabKey(xdisplay, int(grab.keycode), grab.modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
    if (gdk_x11_display_error_trap_pop(m_display) == 0)
      held.push_back(grab);
    else
      ungrab({grab}, Binding{});
  }
  return held;
}

void X11HotkeyRegistry::ungrab(const std::vector<KeyGrab>& grabs, const Binding& leaving) {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(m_display);
  const Window root = GDK_WINDOW_XID(m_root);
  gdk_x11_display_error_trap_push(m_display);
  for (const KeyGrab& grab : grabs) {
    const bool shared = std::ranges::any_of(m_bound, [&](const auto& entry) {
      return &entry.second != &leaving && std::ranges::binary_search(entry.second.grabs, grab);
    });
    if (shared) continue;
    for (unsigned locks : kIgnoredLocks) XUngrabKey(xdisplay, int(grab.keycode), grab.modifiers | locks, root);
  }
  gdk_x11_display_error_trap_pop_ignored(m_display);
  gdk_display_flush(m_display);
}

void X11HotkeyRegistry::regrab_all() {
  GLYPHARY_MAIN_THREAD_ONLY();
  for (auto& [id, binding] : m_bound) {
    std::vector<KeyGrab> fresh = grabs_for(binding.hotkey);
    // The common case (a layout switch that leaves these keys where they were, a map rewritten
    // the same): nothing is let go and nothing is asked of the server.
    if (fresh == binding.grabs) continue;
    std::vector<KeyGrab> added, gone, kept;
    std::ranges::set_difference(fresh, binding.grabs, std::back_inserter(added));
    std::ranges::set_difference(binding.grabs, fresh, std::back_inserter(gone));
    std::ranges::set_intersection(binding.grabs, fresh, std::back_inserter(kept));
    // The new keys first, then the old ones go: at no moment is the shortcut without a grab.
    std::vector<KeyGrab> held = grab(added);
    binding.grabs = kept;
    binding.grabs.insert(binding.grabs.end(), held.begin(), held.end());
    std::ranges::sort(binding.grabs);
    ungrab(gone, binding);
  }
}

GdkFilterReturn X11HotkeyRegistry::on_root_event(GdkXEvent* native, GdkEvent*, gpointer self) {
  auto* event = static_cast<XEvent*>(native);
  if (event->type != KeyPress) return GDK_FILTER_CONTINUE;
  auto* registry = static_cast<X11HotkeyRegistry*>(self);
  const KeyGrab pressed{event->xkey.keycode, event->xkey.state & kCoreModifiers & ~unsigned(LockMask | Mod2Mask)};
  for (const auto& [id, binding] : registry->m_bound) {
    if (!std::ranges::binary_search(binding.grabs, pressed)) continue;
    // A copy: the handler may replace the shortcut, and with it this binding.
    std::function<void()> on_press = binding.on_press;
    if (on_press) on_press();
    break;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace glyphary
