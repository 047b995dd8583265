/*
 * Prompts the system to ask for Automation consent again: a background thread waits, probes
 * silently, and sends a scripting event unless the probe answers 0.
 */
#include "automation/permission_warmup.h"

#include <chrono>
#include <thread>

#include "automation/applescript_escape.h"
#include "platform/automation_probe.h"
#include "platform/captured_command.h"
#include "platform/clock.h"
#include "platform/platform_services.h"

namespace glyphary {

void permission_warmup(AutomationProbe& probe, Clock& clock, const std::string& bundle) {
  clock.sleep(std::chrono::milliseconds(800));
  // Any status other than 0, errors included, goes on to the real event.
  if (probe.automation_permission(bundle, false) == 0) return;
  // Captured, not inherited: the program's own output may be the channel it answers on.
  (void)run_captured_command(
      {"osascript", "-e", "tell application id \"" + applescript_escape(bundle) + "\" to count documents"});
}

void start_permission_warmup(NativeContext& context, const std::string& bundle) {
  AutomationProbe& probe = context.platform.automation;
  Clock& clock = context.platform.clock;
  // The bundle is captured by copy, since the caller's string may be gone before the delay ends.
  std::thread([&probe, &clock, bundle] { permission_warmup(probe, clock, bundle); }).detach();
}

}  // namespace glyphary
