/*
 * Connects the shared CURRENT_TARGET with the context's workspace: requests read or set it, while
 * a background thread keeps it following the frontmost application and sends changes through the
 * shell.
 */
#include "automation/target.h"

#include <chrono>
#include <thread>

#include "automation/current_target.h"
#include "automation/target_watcher.h"
#include "native/shell.h"
#include "platform/platform_services.h"

namespace glyphary {

std::optional<TargetApp> current_target(NativeContext& context) {
  return CURRENT_TARGET.current(context.platform.workspace);
}

Json target_reply(NativeContext& context) {
  // Read before the running list is gathered, so the two parts can disagree when an application
  // starts or quits in between.
  auto current = current_target(context);
  Json running = Json::array();
  for (const TargetApp& app : running_design_apps(context.platform.workspace)) running.push_back(target_json(app));
  return Json{{"current", current ? target_json(*current) : Json()}, {"running", std::move(running)}};
}

void adopt_target_with_bundle(NativeContext& context, const std::string& bundle) {
  CURRENT_TARGET.adopt_bundle(context.platform.workspace, bundle);
}

void start_target_watcher(NativeContext& context) {
  Shell& shell = context.shell;
  Workspace& workspace = context.platform.workspace;
  std::thread([&shell, &workspace] {
    // The watcher lives on this thread's stack; as the loop never ends, its last-sent value lasts
    // as long as the process.
    TargetWatcher watcher(workspace, CURRENT_TARGET, [&shell](const Json& payload) { shell.emit_native_event(payload); });
    for (;;) {
      watcher.pass();
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
  }).detach();
}

}  // namespace glyphary
