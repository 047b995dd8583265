#pragma once
// Runs an ExtendScript text in a design application through `osascript`. The text travels only as
// the content of a script file that the AppleScript reads; the AppleScript program itself is fixed
// and holds nothing but the escaped file and application paths.
#include <atomic>
#include <cstdint>
#include <expected>
#include <string>

#include "automation/target_app.h"

namespace glyphary {

// Makes script file names unique within this process; each run takes one value.
extern std::atomic<std::uint64_t> JSX_COUNTER;

// "quillon-client" in the program's private folder, made private when missing; the script files
// and the page log live there. Fails with the system's text when it cannot be had.
std::expected<std::string, std::string> script_folder();

// The six-line AppleScript that reads `script_file` as UTF-8 into c and hands c to the application
// at `app_path`, under a 60-second Apple Event time-out. Both paths are escaped here.
std::string jsx_applescript(TargetKind kind, const std::string& script_file, const std::string& app_path);

// Writes `code` to "jsx-<pid>-<n>.jsx" in the script folder, runs `osascript -e` with the
// AppleScript, and removes the file whatever happens. Succeeds with standard output less one
// trailing line feed; fails with the trimmed error output, "NOPERM" when Automation was refused,
// or the system's message when the file or the command could not be made.
// Runs on: blocking pool (waits for osascript).
std::expected<std::string, std::string> run_jsx_script(const TargetApp& target, const std::string& code);

}  // namespace glyphary
