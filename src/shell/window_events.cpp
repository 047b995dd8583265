/*
 * Decides whether a close request or the quit key ends the program or only puts the window in the
 * background. Both ask `closing_only_hides` and share `send_to_background`, so they choose alike;
 * a reopen request shows the window again.
 */
#include "shell/window_events.h"

#include "native/flags.h"
#include "native/main_thread_host.h"
#include "shell/window_visibility.h"

namespace glyphary {
namespace {

bool closing_only_hides() { return !QUITTING.load() && CLOSE_TO_BACKGROUND.load(); }

void send_to_background(WindowHost& host, const BackgroundPlace& place) {
  // Minimises only when both callbacks are set and no tray host is reported; the empty checks come
  // first because calling an empty function throws.
  if (!place.tray_host_present || !place.minimize_main_window || place.tray_host_present())
    return hide_main_window(host);
  if (host.has_main_window()) place.minimize_main_window();
}

}  // namespace

bool on_window_event(WindowHost& host, WindowEvent event, const BackgroundPlace& place) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (event != WindowEvent::CloseRequested) return false;
  if (!closing_only_hides()) return false;
  send_to_background(host, place);
  return true;
}

void on_run_event(WindowHost& host, RunEvent event) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (event == RunEvent::Reopen) show_main_window(host);
}

void on_app_menu_event(WindowHost& host, const std::string& id, const BackgroundPlace& place) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (id != "quit-key") return;
  if (closing_only_hides()) return send_to_background(host, place);
  QUITTING.exchange(true);
  host.request_exit(0);
}

}  // namespace glyphary
