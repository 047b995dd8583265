#pragma once
// The methods that hand work to the desktop: `xdg-open` for addresses, the file manager for files
// and folders, `xclip` for the clipboard.
#include <string>
#include <vector>

#include "native/json.h"

namespace glyphary {

class FileManager;

// Runs on: blocking pool (waits for xdg-open, at most its deadline). True whatever its exit status
// and also when it still runs at the deadline; the system's text when it cannot be started.
Reply run_open(const std::vector<std::string>& args);

// Runs on: blocking pool (waits for xclip; killed at its deadline, then the system's text for a
// time-out). Puts `text` on the clipboard.
Reply copy_text(const std::string& text);

// Runs on: blocking pool, as `run_open`. `url`, or the product website when empty.
Reply open_address(const std::string& url);

// Runs on: blocking pool (waits for the file manager, which may not answer: its wait is bounded,
// but it must hold no runtime worker meanwhile). Shows `path` selected in its folder, else opens
// the folder that holds it; "文件不存在" when nothing exists there (links followed). Fails with
// "打不开文件管理器：…" when neither shows it.
Reply reveal_path(FileManager& files, const std::string& path);

// Runs on: blocking pool, as `reveal_path`. Opens the folder with the desktop's folder handler;
// "文件夹不存在（可能是移动硬盘没插上）" unless `path` is a folder (links followed);
// "打不开文件管理器：…" as for `reveal_path`.
Reply open_folder(FileManager& files, const std::string& path);

}  // namespace glyphary
