#include "shell/window_visibility.h"

#include <chrono>
#include <thread>

#include "native/main_thread_host.h"

namespace glyphary {
namespace {

constexpr auto kActivateDelay = std::chrono::milliseconds(120);

// Runs on: a detached thread of its own, one per show. GTK is only touched on the main thread, so
// the activation travels there together with the focus.
void activate_app_later(WindowHost& host) {
  std::this_thread::sleep_for(kActivateDelay);
  host.post_to_main([&host] {
    host.activate_app();
    focus_main_window(host);
  });
}

}  // namespace

void show_main_window(WindowHost& host) {
  GLYPHARY_MAIN_THREAD_ONLY();
  host.set_activation_policy(ActivationPolicy::Regular);
  if (host.has_main_window()) {
    host.show_main_window_now();
    host.unminimize_main_window();
    host.focus_main_window_now();
  }
  std::thread([&host] { activate_app_later(host); }).detach();
}

void hide_main_window(WindowHost& host) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (host.has_main_window()) host.hide_main_window_now();
  host.set_activation_policy(ActivationPolicy::Accessory);
}

void toggle_main_window(WindowHost& host) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (!host.has_main_window()) return show_main_window(host);
  auto visible = host.main_window_visible();
  if (!visible || !*visible) return show_main_window(host);
  auto minimized = host.main_window_minimized();
  if (minimized && *minimized) return show_main_window(host);
  auto focused = host.main_window_focused();
  if (!focused || !*focused) return show_main_window(host);
  hide_main_window(host);
}

void focus_main_window(WindowHost& host) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (host.has_main_window()) host.focus_main_window_now();
}

}  // namespace glyphary
