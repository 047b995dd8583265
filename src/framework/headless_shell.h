#pragma once
// A shell without a window, for native-driver and the tests: a thread of its own plays the main
// thread, window operations do nothing and succeed, the file dialogs answer as if cancelled, and
// the global shortcut goes to a registry of its own.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "native/shell.h"
#include "shell/headless_hotkey_registry.h"
#include "shell/hotkey_switch.h"

namespace glyphary {

class HeadlessShell final : public Shell {
 public:
  using EventSink = std::function<void(const Json& payload)>;
  using ExitSink = std::function<void(int code)>;

  HeadlessShell(EventSink on_event, ExitSink on_exit);
  ~HeadlessShell() override;

  bool post_to_main(std::function<void()> task) override;
  void emit_native_event(const Json& payload) override;
  void request_exit(int code) override;
  bool has_main_window() override { return false; }
  std::expected<void, std::string> set_theme(ThemeChoice) override { return {}; }
  void set_keep_above(bool) override {}
  void run_dialog(const DialogRequest& request, std::function<void(Json)> answer) override;
  std::expected<void, std::string> replace_hotkey(const std::string& accel) override;
  bool x11_session() const override { return true; }

  // The shortcut service standing in for the desktop's; use on the main thread.
  HeadlessHotkeyRegistry& hotkey_registry() { return m_hotkey_registry; }

  // True on the thread that plays the main thread.
  bool on_main_thread() const { return std::this_thread::get_id() == m_main.get_id(); }

 private:
  void main_loop();

  EventSink m_on_event;
  ExitSink m_on_exit;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::function<void()>> m_tasks;
  bool m_stopping = false;
  HeadlessHotkeyRegistry m_hotkey_registry;
  HotkeySwitch m_hotkeys{m_hotkey_registry, nullptr};
  std::thread m_main;  // last: the thread starts once everything above exists
};

}  // namespace glyphary
