#pragma once
// The user's folders as this platform names them.
#include <string>

namespace glyphary {

// HOME when set and valid UTF-8, else "/".
std::string home_dir();

// The per-user data folder: XDG_DATA_HOME when set, absolute and valid UTF-8, else
// home_dir() + "/.local/share".
std::string support_dir();

// TMPDIR when set, else "/tmp"; invalid UTF-8 replaced by U+FFFD.
std::string temp_dir();

// `dir` + "/" + `name`, without doubling a "/" that `dir` already ends with.
std::string join_path(const std::string& dir, const std::string& name);

}  // namespace glyphary
