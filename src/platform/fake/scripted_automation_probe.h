#pragma once
// Permission probes played from the scripted workspace: each application's `automation` status
// (0 when it gives none), and every probe appended to the workspace file's ".probes" file as one
// JSON line {"bundle", "prompt"}, so a test sees who was asked and who was prompted.
#include <mutex>

#include "platform/automation_probe.h"
#include "platform/fake/scripted_workspace.h"

namespace glyphary {

class ScriptedAutomationProbe final : public AutomationProbe {
 public:
  explicit ScriptedAutomationProbe(ScriptedWorkspace& workspace) : m_workspace(workspace) {}

  std::int32_t automation_permission(const std::string& bundle, bool prompt) override;

 private:
  ScriptedWorkspace& m_workspace;
  std::mutex m_mutex;  // one record line at a time
};

}  // namespace glyphary
