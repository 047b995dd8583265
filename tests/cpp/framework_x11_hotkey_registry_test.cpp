// The X11 key grab behind the global shortcut. Off X11 every combination is refused. On an X
// server of the test's own (Xvfb), watched through the server's RECORD extension: a change of the
// keyboard map never leaves the shortcut without a grab, even for a moment (a press in that moment
// would reach no one), and a press after the change still reaches the handler.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>
#include <vector>

#include "framework/x11_hotkey_registry.h"
#include "own_x_server.h"
#include "shell/hotkey.h"
#include "shell/hotkey_switch.h"

namespace glyphary {
namespace {

constexpr auto kPatience = std::chrono::seconds(120);

TEST(X11HotkeyRegistry, RefusesEveryCombinationWithoutAnX11Display) {
  // Each test runs in a process of its own; one that opened a display would not show the case.
  if (gdk_display_get_default() != nullptr) GTEST_SKIP() << "a display is open in this process";
  X11HotkeyRegistry registry;
  int presses = 0;
  HotkeySwitch hotkeys(registry, [&presses] { presses++; });
  for (const char* accel : {"Alt+Super+KeyZ", "F5", " Control+Space "}) {
    auto answer = hotkeys.replace_hotkey(accel);
    ASSERT_FALSE(answer) << accel;
    EXPECT_EQ(answer.error(), "这个快捷键已被别的软件或系统占用，换一个试试") << accel;
    EXPECT_FALSE(hotkeys.stored()) << accel;
  }
  EXPECT_TRUE(hotkeys.replace_hotkey(""));
  EXPECT_EQ(presses, 0);
}

struct KeyGrabRequest {
  bool grab = false;  // false: a release
  unsigned keycode = 0;
  unsigned modifiers = 0;
};

// Every key grab and release any client asks of the server, in the order the server carries
// them out.
class GrabRecorder {
 public:
  explicit GrabRecorder(Display* control) : m_control(control), m_data(XOpenDisplay(nullptr)) {
    int major = 0, minor = 0;
    if (!m_data || !XRecordQueryVersion(m_control, &major, &minor)) return;
    XRecordRange* range = XRecordAllocRange();
    range->core_requests.first = X_GrabKey;
    range->core_requests.last = X_UngrabKey;
    XRecordClientSpec clients = XRecordAllClients;
    m_context = XRecordCreateContext(m_control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(m_control, False);
    if (m_context && !XRecordEnableContextAsync(m_data, m_context, &GrabRecorder::intercept, XPointer(this)))
      m_context = 0;
  }
  ~GrabRecorder() {
    if (m_context) {
      XRecordDisableContext(m_control, m_context);
      XRecordFreeContext(m_control, m_context);
      XSync(m_control, False);
    }
    if (m_data) XCloseDisplay(m_data);
  }
  bool recording() const { return m_context != 0; }

  // What was recorded until now: a marker request goes through the server last, and everything
  // up to it has arrived once it has.
  std::vector<KeyGrabRequest> take() {
    XUngrabKey(m_control, kMarkerKeycode, kMarkerModifiers, DefaultRootWindow(m_control));
    XSync(m_control, False);
    auto end = std::chrono::steady_clock::now() + kPatience;
    while (!m_marked && std::chrono::steady_clock::now() < end) {
      XRecordProcessReplies(m_data);
      if (!m_marked) g_usleep(2000);
    }
    EXPECT_TRUE(m_marked) << "the recording never caught up";
    m_marked = false;
    return std::exchange(m_requests, {});
  }

 private:
  static constexpr int kMarkerKeycode = 9;
  static constexpr unsigned kMarkerModifiers = Mod3Mask | Mod5Mask | ShiftMask;

  static void intercept(XPointer self, XRecordInterceptData* data) {
    auto* recorder = reinterpret_cast<GrabRecorder*>(self);
    if (data->category == XRecordFromClient && data->data) {
      auto* request = reinterpret_cast<const xReq*>(data->data);
      if (request->reqType == X_GrabKey) {
        auto* grab = reinterpret_cast<const xGrabKeyReq*>(data->data);
        recorder->m_requests.push_back({true, grab->key, grab->modifiers});
      } else if (request->reqType == X_UngrabKey) {
        auto* ungrab = reinterpret_cast<const xUngrabKeyReq*>(data->data);
        if (ungrab->key == kMarkerKeycode && ungrab->modifiers == kMarkerModifiers)
          recorder->m_marked = true;
        else
          recorder->m_requests.push_back({false, ungrab->key, ungrab->modifiers});
      }
    }
    XRecordFreeData(data);
  }

  Display* m_control;
  Display* m_data;
  XRecordContext m_context = 0;
  std::vector<KeyGrabRequest> m_requests;
  bool m_marked = false;
};

class X11HotkeyGrab : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_ready = start_own_x_server() && gtk_init_check(nullptr, nullptr); }

  void SetUp() override {
    if (!s_ready) GTEST_SKIP() << "no X server could be started (Xvfb)";
    m_control = XOpenDisplay(nullptr);
    ASSERT_NE(m_control, nullptr);
    m_keys_changed = g_signal_connect_swapped(gdk_keymap_get_default(), "keys-changed",
                                              G_CALLBACK(+[](int* count) { ++*count; }), &m_map_changes);
  }
  void TearDown() override {
    if (!m_control) return;
    for (auto [keycode, keysym] : m_restore) remap(keycode, keysym);
    g_signal_handler_disconnect(gdk_keymap_get_default(), m_keys_changed);
    XCloseDisplay(m_control);
  }

  // Gives `keycode` the one key symbol `keysym` and waits until this process has seen the change.
  void remap(unsigned keycode, KeySym keysym) {
    if (m_restore.size() < 8 && !std::ranges::any_of(m_restore, [&](auto& r) { return r.first == keycode; }))
      m_restore.emplace_back(keycode, XkbKeycodeToKeysym(m_control, KeyCode(keycode), 0, 0));
    const int seen = m_map_changes;
    XChangeKeyboardMapping(m_control, int(keycode), 1, &keysym, 1);
    XSync(m_control, False);
    // A round trip of this process's own connection brings every notification of the change in.
    gdk_display_sync(gdk_display_get_default());
    ASSERT_TRUE(pump_until([&] { return m_map_changes > seen; }, kPatience)) << "the map change never arrived";
    while (g_main_context_iteration(nullptr, FALSE)) {}
  }

  // A key code that no key symbol uses.
  unsigned unused_keycode() {
    int low = 0, high = 0;
    XDisplayKeycodes(m_control, &low, &high);
    for (int keycode = high; keycode > low; --keycode)
      if (XkbKeycodeToKeysym(m_control, KeyCode(keycode), 0, 0) == NoSymbol) return unsigned(keycode);
    return 0;
  }

  // Ctrl+Alt+`keycode` pressed and released through XTest.
  void press_control_alt(unsigned keycode) {
    const KeyCode control = XKeysymToKeycode(m_control, XK_Control_L), alt = XKeysymToKeycode(m_control, XK_Alt_L);
    for (KeyCode key : {control, alt, KeyCode(keycode)}) XTestFakeKeyEvent(m_control, key, True, 0);
    for (KeyCode key : {KeyCode(keycode), alt, control}) XTestFakeKeyEvent(m_control, key, False, 0);
    XSync(m_control, False);
  }

  Display* m_control = nullptr;
  int m_map_changes = 0;
  gulong m_keys_changed = 0;
  std::vector<std::pair<unsigned, KeySym>> m_restore;
  static inline bool s_ready = false;
};

// Replays `requests` on the grabs of Ctrl+Alt+`keycodes` held at the start (`held`) and returns
// how often none of them was held at all.
int moments_without_grab(std::set<unsigned>& held, const std::vector<KeyGrabRequest>& requests,
                         const std::set<unsigned>& keycodes) {
  int without = 0;
  for (const KeyGrabRequest& request : requests) {
    if (!keycodes.contains(request.keycode) || request.modifiers != (ControlMask | Mod1Mask)) continue;
    if (request.grab)
      held.insert(request.keycode);
    else
      held.erase(request.keycode);
    if (held.empty()) ++without;
  }
  return without;
}

TEST_F(X11HotkeyGrab, AMapChangeNeverLetsTheShortcutGoAndPressesStillArrive) {
  GrabRecorder recorder(m_control);
  ASSERT_TRUE(recorder.recording()) << "the X server records no requests";
  X11HotkeyRegistry registry;
  int presses = 0;
  auto hotkey = parse_hotkey("Control+Alt+KeyG");
  ASSERT_TRUE(hotkey);
  ASSERT_TRUE(registry.register_hotkey(*hotkey, [&presses] { presses++; }));
  const unsigned g = XKeysymToKeycode(m_control, XK_g);
  std::set<unsigned> held;
  EXPECT_EQ(moments_without_grab(held, recorder.take(), {g}), 0);
  ASSERT_EQ(held, std::set<unsigned>{g}) << "registering did not grab the key";

  // A change that leaves the shortcut's key where it is (another key gets a symbol; a second
  // keyboard or a tool rewriting the map does the same).
  const unsigned spare = unused_keycode();
  ASSERT_NE(spare, 0u);
  remap(spare, XK_F20);
  EXPECT_EQ(moments_without_grab(held, recorder.take(), {g, spare}), 0) << "the shortcut was let go on a map change";
  EXPECT_EQ(held, std::set<unsigned>{g});
  press_control_alt(g);
  EXPECT_TRUE(pump_until([&] { return presses == 1; }, kPatience)) << "a press after the map change was lost";

  // The shortcut's key moves to another key code: the new one is held before the old one goes,
  // and the old one, which no longer types G, is let go (held, it would take that key's presses).
  remap(spare, XK_g);
  remap(g, XK_F20);
  EXPECT_EQ(moments_without_grab(held, recorder.take(), {g, spare}), 0) << "the shortcut was let go while its key moved";
  EXPECT_EQ(held, std::set<unsigned>{spare});
  press_control_alt(spare);
  EXPECT_TRUE(pump_until([&] { return presses == 2; }, kPatience)) << "a press on the moved key was lost";
}

}  // namespace
}  // namespace glyphary
