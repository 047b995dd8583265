/*
 * Ties the services to the window once it exists, and turns window and run events into calls on
 * the shell functions. attach must come first: it fills the shell pointer, context and dispatcher
 * that the other methods dereference without a check.
 */
#include "app/program_services.h"

#include "app/native_methods.h"
#include "automation/permission_marker.h"
#include "automation/target.h"
#include "framework/app_menu.h"
#include "framework/gtk_dock_window.h"
#include "framework/gtk_shell.h"
#include "framework/tray_host.h"
#include "framework/tray_icon.h"
#include "shell/window_events.h"
#include "shell/window_visibility.h"

namespace glyphary {

void ProgramServices::attach(GtkShell& shell) {
  m_shell = &shell;
  m_context.emplace(NativeContext{m_runtime, shell, m_scope, m_platform.services()});
  // Built after the context, because the method table is made from it.
  m_dispatcher = std::make_unique<Dispatcher>(m_runtime, make_native_methods(*m_context));
  shell.set_hotkey_handler([&shell] { toggle_main_window(shell); });
  m_background = BackgroundPlace{
      .tray_host_present = [] { return tray_host_present(); },
      .minimize_main_window = [&shell] {
        // The main window may be absent, and then minimising does nothing.
        if (GtkWindow* window = shell.main_window()) gtk_window_iconify(window);
      },
  };
}

SetupSteps ProgramServices::setup_steps() {
  NativeContext& context = *m_context;
  GtkShell& shell = *m_shell;
  MenuEvents& menu_events = m_menu_events;
  // The steps refer to this object's members and the shell, so they must not outlive either.
  // Nothing starts here; the docking thread, for one, begins when its step is called.
  return SetupSteps{
      .replay_permission_marker = [&context] { replay_permission_marker(context); },
      .start_target_watcher = [&context] { start_target_watcher(context); },
      .start_edge_dock_thread = [this, &shell] { m_edge_dock.emplace(std::make_unique<GtkDockWindow>(shell)); },
      .build_app_menu = [&shell, &menu_events] { return build_app_menu(shell, menu_events); },
      .build_tray = [&shell, &menu_events]() -> std::expected<void, std::string> {
        // Only success or the error text is passed on; the value build_tray returns is dropped
        // here.
        if (auto tray = build_tray(shell, menu_events); !tray) return std::unexpected(tray.error());
        return {};
      },
      .install_app_menu_handler = [&shell, &menu_events, &background = m_background] {
        return install_app_menu_handler(shell, menu_events, background);
      },
  };
}

bool ProgramServices::on_window_event(WindowEvent event) {
  // The qualifier is needed: inside the class the plain name finds this method, not the free
  // function.
  return glyphary::on_window_event(*m_shell, event, m_background);
}

void ProgramServices::on_run_event(RunEvent event) { glyphary::on_run_event(*m_shell, event); }

}  // namespace glyphary
