/*
 * Answers permission requests for the current target. CorelDRAW goes to the Accessibility report;
 * any other target is probed for Automation along with the other running design applications, and
 * the target's state becomes the overall state. Opening the settings works without a target, while
 * every other action then answers "norun".
 */
#include "automation/perm_method.h"

#include <set>
#include <string>
#include <vector>

#include "automation/permission_reset.h"
#include "automation/target.h"
#include "native/args.h"
#include "platform/accessibility.h"
#include "platform/automation_probe.h"
#include "platform/delayed_exit.h"
#include "platform/platform_services.h"
#include "platform/settings_panes.h"

namespace glyphary {
namespace {

Reply open_pane(NativeContext& context, SettingsPane pane) {
  auto opened = context.platform.settings_panes.open(pane);
  if (!opened) return fail(opened.error());
  return Json(true);
}

// CorelDRAW needs Accessibility, not Automation: its report carries `ax` and no probe status.
Reply accessibility_report(NativeContext& context, const TargetApp& target, const std::string& action) {
  if (action == "settings") return open_pane(context, SettingsPane::accessibility);
  if (action == "reset") {
    context.platform.accessibility.trusted(true);
    // Only a failure ends the call here; once the pane is open, a reset still answers with the
    // report below.
    if (auto opened = open_pane(context, SettingsPane::accessibility); !opened) return opened;
  }
  const char* state = context.platform.accessibility.trusted(false) ? "ok" : "denied";
  Json app{{"name", target.name}, {"bundle", target.bundle}, {"state", state}};
  return Json{{"state", state}, {"ax", true}, {"apps", Json::array({app})}};
}

// The target first, then every other running design application of another bundle identifier.
std::vector<TargetApp> applications_to_ask(NativeContext& context, const std::optional<TargetApp>& target) {
  std::vector<TargetApp> apps;
  if (!target) return apps;
  // The target must stay in front: run_perm_method takes the first entry for the reset, the prompt
  // and the overall state.
  apps.push_back(*target);
  for (TargetApp& app : running_design_apps(context.platform.workspace))
    if (app.bundle != target->bundle) apps.push_back(std::move(app));
  return apps;
}

}  // namespace

const char* perm_state_of(std::int32_t status) {
  switch (status) {
    case 0: return "ok";
    case -1744: return "ask";
    case -1743: return "denied";
    case -600: return "norun";
    // Any other status becomes "error"; the report still carries the number itself in `code`.
    default: return "error";
  }
}

Reply run_perm_method(NativeContext& context, const Json& a) {
  const std::string action = string_arg(a, "action");
  const std::optional<TargetApp> target = current_target(context);
  if (target && target->kind == TargetKind::CorelDraw) return accessibility_report(context, *target, action);
  if (action == "settings") return open_pane(context, SettingsPane::automation);

  const std::vector<TargetApp> apps = applications_to_ask(context, target);
  if (apps.empty()) return Json{{"state", "norun"}, {"apps", Json::array()}};
  if (action == "reset") {
    // Only the target's bundle is reset. No application is probed on this path, so the answer's
    // list is empty.
    reset_automation_permission(apps.front().bundle);
    delayed_exit();
    return Json{{"state", "restart"}, {"apps", Json::array()}};
  }

  // Only the target may make the system ask the user; the others are probed silently.
  const bool prompt = action == "ask";
  std::set<std::string> probed;
  Json report = Json::array();
  for (const TargetApp& app : apps) {
    // Copies of one application share a bundle identifier and so one entry: bundles A, B, B give
    // two entries and two probes.
    if (!probed.insert(app.bundle).second) continue;
    // The report is empty only in the first round, which is the target's, so `prompt` cannot reach
    // a later application.
    const std::int32_t code = context.platform.automation.automation_permission(app.bundle, prompt && report.empty());
    report.push_back(Json{{"name", app.name}, {"bundle", app.bundle}, {"code", code}, {"state", perm_state_of(code)}});
  }
  // The list of applications is not empty here, so a first entry exists. Its state is copied out
  // before the report is moved: a target that is "denied" beside another that is "ok" gives
  // "denied" overall.
  Json state = report.front()["state"];
  return Json{{"state", std::move(state)}, {"apps", std::move(report)}};
}

}  // namespace glyphary
