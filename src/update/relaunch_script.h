#pragma once
#include <expected>
#include <string>

#include <filesystem>

namespace glyphary {

// Starts, without waiting, a shell script that waits until this process has ended (polling every
// 0.1 s) and then starts `executable` in `bundle`'s Contents/MacOS: the name the new version's
// bundle itself chose. The paths reach the script as arguments, never as script text. The script runs in
// its own session with no terminal input, so it outlives this process. Fails with the system's
// text when the shell cannot be started.
std::expected<void, std::string> start_relaunch_script(const std::filesystem::path& bundle, const std::string& executable);

}  // namespace glyphary
