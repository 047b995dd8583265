#pragma once
#include <expected>
#include <string>

#include <filesystem>

namespace glyphary {

// Starts, without waiting, a shell script that waits until this process has ended (polling every
// 0.1 s) and then execs `program`. The path reaches the script as an argument, never as script
// text. The script runs in its own session with no terminal input or output, so it outlives this
// process and never holds the channel it answers on. Fails with the system's text when the shell
// cannot be started.
std::expected<void, std::string> start_after_exit(const std::string& program);

// start_after_exit of `executable` in `bundle`'s Contents/MacOS: the name the new version's bundle
// itself chose.
std::expected<void, std::string> start_relaunch_script(const std::filesystem::path& bundle, const std::string& executable);

}  // namespace glyphary
