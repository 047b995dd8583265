#pragma once
// External commands started with an argument vector (never through a shell), their standard
// streams inherited from the program, waited for within a deadline.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace glyphary {

// What becomes of a command still running at its deadline.
enum class AtDeadline {
  Kill,   // its process group is killed and reaped: the wait failed
  Leave,  // it runs on, reaped when it ends: a launcher that may be the opened program itself
};

struct CommandWait {
  std::chrono::milliseconds deadline;
  AtDeadline at_deadline;
};

// The status answered for a command left running at its deadline.
inline constexpr int kStillRunning = -2;

// Runs `argv` (argv[0] looked up on PATH) in a process group of its own and waits for it, feeding
// included, no longer than `wait.deadline`. With `input`, the command's standard input is a pipe
// that receives exactly those bytes and is then closed. Answers the exit status (-1 when a signal
// ended it; kStillRunning when left running at the deadline), or the system's text when it cannot
// be started, fed or waited for, or was killed at its deadline.
std::expected<int, std::string> run_inherited_command(const std::vector<std::string>& argv, const CommandWait& wait,
                                                      const std::optional<std::string>& input = std::nullopt);

}  // namespace glyphary
