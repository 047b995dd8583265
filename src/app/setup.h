#pragma once
// The setup routine: runs once on the main thread after the event loop has started.
#include <expected>
#include <functional>
#include <string>

namespace glyphary {

// The steps in their order. Steps 1 to 3 report no error; the first failing step of 4 to 6 stops
// the routine and its error ends the program.
struct SetupSteps {
  std::function<void()> replay_permission_marker;
  std::function<void()> start_target_watcher;
  std::function<void()> start_edge_dock_thread;
  std::function<std::expected<void, std::string>()> build_app_menu;
  std::function<std::expected<void, std::string>()> build_tray;
  std::function<std::expected<void, std::string>()> install_app_menu_handler;
};

std::expected<void, std::string> setup_app(const SetupSteps& steps);

}  // namespace glyphary
