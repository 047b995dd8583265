#pragma once
// Runs an external command by name with an argument vector (never through a shell), captures its
// standard output and standard error, and waits for it to end.
#include <expected>
#include <string>
#include <vector>

namespace glyphary {

struct CommandOutput {
  int status = -1;  // the exit status; -1 when a signal ended the command
  std::string out;
  std::string err;
};

// argv[0] is looked up on PATH. Standard input is /dev/null. No time-out of its own. The error is
// the system's message when the command cannot be started.
std::expected<CommandOutput, std::string> run_command(const std::vector<std::string>& argv);

}  // namespace glyphary
