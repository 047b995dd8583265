#pragma once
// The desktop's file manager: showing one entry selected in its folder, and opening a folder.
#include <expected>
#include <string>

namespace glyphary {

// What `open_folder` fails with when the desktop has no handler for folders.
inline constexpr const char* kNoFolderHandlerText = "xdg-open 没有找到能打开文件夹的程序。";

// Any thread that may block: each call waits for the desktop, never longer than its deadline.
class FileManager {
 public:
  virtual ~FileManager() = default;

  // Shows `path` selected in its folder. False when nothing offers to (no file manager that can,
  // or none that answered in time, or it refused): the caller then opens the folder instead.
  virtual bool show_item(const std::string& path) = 0;

  // Opens `folder` with the desktop's handler for folders, never a web browser. Fails with the
  // reason when there is no such handler or it cannot be started.
  virtual std::expected<void, std::string> open_folder(const std::string& folder) = 0;
};

}  // namespace glyphary
