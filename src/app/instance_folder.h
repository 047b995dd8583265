#pragma once
// Where a start finds the running copy: a folder only this user can make, the same at every start.
#include <expected>
#include <string>

namespace glyphary {

// $XDG_RUNTIME_DIR + "/glyphary" when the runtime folder is ours; else "glyphary" in the home
// folder's own state folder ($XDG_STATE_HOME when absolute, else HOME + "/.local/state"), made
// with mode 0700 where missing. Never the shared temporary folder: there another user's planted
// name would send each start to a fresh folder of its own, and two copies would run. Fails with
// the system's text when neither can be had as a private folder.
std::expected<std::string, std::string> instance_dir();

}  // namespace glyphary
