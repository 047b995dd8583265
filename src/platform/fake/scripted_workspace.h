#pragma once
// A workspace played from a JSON file, read afresh at every query so a test can change it while
// the program runs: {"frontmost": index or null, "apps": [{"name", "path", "bundle", "pid"}, ...]}.
// A member that is missing or not of its type is absent; an unreadable file is an empty workspace.
#include <string>

#include "platform/workspace.h"

namespace glyphary {

class ScriptedWorkspace final : public Workspace {
 public:
  explicit ScriptedWorkspace(std::string file) : m_file(std::move(file)) {}

  std::vector<RunningApplication> running_applications() override;
  std::optional<RunningApplication> frontmost_application() override;

 private:
  std::string m_file;
};

}  // namespace glyphary
