#pragma once
// Runs an external command with an argument vector (never through a shell), its standard input,
// output and error all pipes: the input is written and closed, output and error are collected
// while the command runs, and the command is waited for.
#include <cstddef>
#include <expected>
#include <limits>
#include <string>
#include <vector>

namespace glyphary {

struct CapturedOutput {
  int status = -1;            // the exit status; -1 when a signal ended the command
  std::string out;            // standard output, up to the limit
  std::string err;            // standard error, up to the limit
  bool out_overflow = false;  // the command printed more than the limit; the rest was read and dropped
};

// argv[0] is looked up on PATH. A failed write of `input` is ignored (the command may not read
// it). Fails with the system's text when the command cannot be started or waited for.
std::expected<CapturedOutput, std::string> run_captured_command(
    const std::vector<std::string>& argv, const std::string& input = {},
    std::size_t out_limit = std::numeric_limits<std::size_t>::max());

}  // namespace glyphary
