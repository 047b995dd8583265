#pragma once
// Follows the frontmost application: a design application that comes to the front becomes the
// target, and the page hears of every change of the target.
#include <functional>
#include <optional>

#include "automation/current_target.h"
#include "native/json.h"
#include "platform/workspace.h"

namespace glyphary {

class TargetWatcher {
 public:
  using Emit = std::function<void(const Json& payload)>;

  TargetWatcher(Workspace& workspace, CurrentTarget& target, Emit emit)
      : m_workspace(workspace), m_target(target), m_emit(std::move(emit)) {}

  // One pass: adopt a frontmost design application, check the target, and emit
  // {event: "target", data} when it differs from the last value sent (all five fields compared).
  // Runs on: the watcher thread.
  void pass();

 private:
  Workspace& m_workspace;
  CurrentTarget& m_target;
  Emit m_emit;
  std::optional<TargetApp> m_last_sent;  // nothing sent yet counts as "no target"
};

}  // namespace glyphary
