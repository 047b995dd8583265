#pragma once
// Folders only this user can enter, for what the program keeps where other users may also write.
#include <expected>
#include <optional>
#include <string>

#include "platform/unique_fd.h"

namespace glyphary {

// Opens the folder `name` inside the open folder `parent` (AT_FDCWD for a path), making it with
// mode 0700 when it is missing. An existing entry is used only when it is a real folder (not a
// link) owned by this user with no group or other permission bits; anything else is refused and
// left untouched, never repaired. Fails with errno.
std::expected<UniqueFd, int> open_private_folder(int parent, const std::string& name);

// As open_private_folder, but never makes the folder: a missing one fails with ENOENT.
std::expected<UniqueFd, int> open_existing_private_folder(int parent, const std::string& name);

// $XDG_RUNTIME_DIR when it is an absolute path to a real folder of ours with no group or other
// permission bits; nothing otherwise.
std::optional<std::string> private_runtime_dir();

// The program's private folder: $XDG_RUNTIME_DIR when it is an absolute path to a real folder of
// ours with no group or other permission bits; else "glyphary-<uid>" in the temporary folder
// when that is, or can be made, private; else a fresh mkdtemp folder there, the same one for the
// rest of the process. Fails with the system's text when none can be had.
std::expected<std::string, std::string> private_dir();

// Removes the fresh folder private_dir() made when the fixed one was refused: no later start can
// find it again. Called once, as the process ends.
void remove_fresh_private_dir();

// The folder `name` inside private_dir(), opened as open_private_folder does; answers its path.
std::expected<std::string, std::string> private_subdir(const std::string& name);

}  // namespace glyphary
