#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace glyphary {

// A fresh, private work folder for one installation: "quillon-client-update-XXXXXX" made with
// mkdtemp in the system's temporary folder, so that nothing placed there beforehand is ever used.
// The temporary folder rather than the login session's runtime folder, which is often too small a
// memory file system for the archive. It holds the download "update.zip" and the unpacked "x".
// Fails with the system's text.
std::expected<std::filesystem::path, std::string> make_update_work_dir();

}  // namespace glyphary
