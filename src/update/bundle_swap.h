#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace glyphary {

// Puts `new_bundle` where `running_bundle` is: the running bundle is renamed to `backup` first and
// stays there until the caller removes it; the new one is renamed into place, or copied when the
// rename fails (another file system). When it cannot be put in place, the backup is renamed back.
// Fails with the texts the update shows; `install_dir` names the folder in the permission text.
std::expected<void, std::string> swap_bundle(const std::filesystem::path& new_bundle,
                                             const std::filesystem::path& running_bundle,
                                             const std::filesystem::path& backup,
                                             const std::filesystem::path& install_dir);

// The backup's name in the install folder for process `pid`: ".Glyphary-旧版-<pid>.app".
std::string backup_name(long pid);

}  // namespace glyphary
