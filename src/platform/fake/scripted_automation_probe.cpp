/*
 * Appends a JSON line for the probe under the lock, then asks the workspace for the status after
 * releasing it, so even a bundle the script doesn't list is recorded.
 */
#include "platform/fake/scripted_automation_probe.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace glyphary {

std::int32_t ScriptedAutomationProbe::automation_permission(const std::string& bundle, bool prompt) {
  {
    std::lock_guard lock(m_mutex);
    std::ofstream(m_workspace.probes_file(), std::ios::app | std::ios::binary)
        << nlohmann::json{{"bundle", bundle}, {"prompt", prompt}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        << '\n';
  }
  return m_workspace.automation_status(bundle);
}

}  // namespace glyphary
