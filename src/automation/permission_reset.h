#pragma once
// The Automation reset: the program's scripting decisions cleared, the request kept in the marker
// file, and the program started again once this process has ended so the system asks anew.
#include <expected>
#include <string>

namespace glyphary {

// Runs `tccutil reset AppleEvents <our identifier>` and waits; its outcome is ignored, an absent
// command included. Then writes `target_bundle` to the marker and starts the relaunch; failures
// of either are ignored too. The caller ends the process. Runs on: blocking pool.
void reset_automation_permission(const std::string& target_bundle);

// This process's executable as the system reports it; empty when it cannot be read.
std::string own_executable_path();

}  // namespace glyphary
