#pragma once
// The desktop's file manager: showing one entry selected in its folder, and opening a folder. Never
// through xdg-open, which falls back to a web browser for a folder when no file manager is set.
#include <expected>
#include <string>

namespace glyphary {

// Shows `path` selected in its folder through the session bus's file-manager interface; where
// nothing on the bus offers it, opens the folder that holds it with `open_folder_in_file_manager`.
// The error text follows "打不开文件管理器：".
std::expected<void, std::string> show_in_file_manager(const std::string& path);

// Opens `folder` with the desktop's handler for folders (never a web browser).
std::expected<void, std::string> open_folder_in_file_manager(const std::string& folder);

}  // namespace glyphary
