#pragma once
// External commands started with an argument vector (never through a shell), their standard
// streams inherited from the program, waited for to the end.
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace glyphary {

// Runs `argv` (argv[0] looked up on PATH) and waits for it. With `input`, the command's standard
// input is a pipe that receives exactly those bytes and is then closed. Answers the exit status
// (-1 when a signal ended it), or the system's text when it cannot be started, fed or waited for.
std::expected<int, std::string> run_inherited_command(const std::vector<std::string>& argv,
                                            const std::optional<std::string>& input = std::nullopt);

}  // namespace glyphary
