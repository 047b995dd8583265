/*
 * Runs the start-up steps in a fixed order and returns the first error, so the steps after it do
 * not run.
 */
#include "app/setup.h"

namespace glyphary {

std::expected<void, std::string> setup_app(const SetupSteps& steps) {
  steps.replay_permission_marker();
  steps.start_target_watcher();
  steps.start_edge_dock_thread();
  if (auto built = steps.build_app_menu(); !built) return built;
  if (auto built = steps.build_tray(); !built) return built;
  return steps.install_app_menu_handler();
}

}  // namespace glyphary
