#include "shell/window_events.h"

#include "app/flags.h"
#include "shell/window_visibility.h"

namespace glyphary {
namespace {

bool closing_only_hides() { return !QUITTING.load() && CLOSE_TO_BACKGROUND.load(); }

}  // namespace

bool on_window_event(WindowHost& host, WindowEvent event) {
  if (event != WindowEvent::CloseRequested) return false;
  if (!closing_only_hides()) return false;
  hide_main_window(host);
  return true;
}

void on_run_event(WindowHost& host, RunEvent event) {
  if (event == RunEvent::Reopen) show_main_window(host);
}

void on_app_menu_event(WindowHost& host, const std::string& id) {
  if (id != "quit-key") return;
  if (closing_only_hides()) return hide_main_window(host);
  QUITTING.exchange(true);
  host.request_exit(0);
}

}  // namespace glyphary
