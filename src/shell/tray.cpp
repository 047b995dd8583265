/*
 * Maps tray menu ids and icon clicks to showing the main window or requesting exit.
 */
#include "shell/tray.h"

#include "native/flags.h"
#include "native/main_thread_host.h"
#include "shell/window_visibility.h"

namespace glyphary {

void on_tray_menu_event(WindowHost& host, const std::string& id) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (id == "show") return show_main_window(host);
  if (id != "quit") return;
  // Set before the exit request, so that `on_window_event` lets a close through from now on
  // instead of hiding the window.
  QUITTING.exchange(true);
  host.request_exit(0);
}

void on_tray_icon_event(WindowHost& host, const TrayIconEvent& event) {
  GLYPHARY_MAIN_THREAD_ONLY();
  using enum TrayIconEvent::Kind;
  if (event.kind == Click && event.button == TrayIconEvent::Button::Left && event.state == TrayIconEvent::State::Up)
    show_main_window(host);
}

}  // namespace glyphary
