#pragma once
// A workspace played from a JSON file, read afresh at every query so a test can change it while
// the program runs: {"frontmost": index or null, "apps": [{"name", "path", "bundle", "pid",
// "automation"?}, ...], "axTrusted"?}. A member that is missing or not of its type is absent; an
// unreadable file is an empty workspace. The same file also scripts the permissions: `automation`
// is an application's probe status and `axTrusted` the Accessibility check's answer.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/workspace.h"

namespace glyphary {

class ScriptedWorkspace final : public Workspace {
 public:
  explicit ScriptedWorkspace(std::string file) : m_file(std::move(file)) {}

  std::vector<RunningApplication> running_applications() override;
  std::optional<RunningApplication> frontmost_application() override;

  // Any thread. The `automation` status of the first application listed with this bundle
  // identifier; 0 when none is listed or it gives no integer status.
  std::int32_t automation_status(const std::string& bundle);
  // Any thread. `axTrusted` when the file gives a boolean.
  std::optional<bool> ax_trusted();
  // Where the permission probes are recorded: the workspace file's path + ".probes".
  std::string probes_file() const { return m_file + ".probes"; }

 private:
  std::string m_file;
};

}  // namespace glyphary
