#pragma once
// The inline methods that hand work to a desktop command and wait for it to end: `xdg-open` for
// addresses and folders, `xclip` for the clipboard.
#include <string>
#include <vector>

#include "native/json.h"

namespace glyphary {

// Runs on: the call's worker (waits for xdg-open). True whatever its exit status; the system's
// text when it cannot be started.
Reply run_open(const std::vector<std::string>& args);

// Runs on: the call's worker (waits for xclip). Puts `text` on the clipboard.
Reply copy_text(const std::string& text);

// Runs on: the call's worker (waits for xdg-open). `url`, or the product website when empty.
Reply open_address(const std::string& url);

// Runs on: the call's worker (waits for xdg-open). Shows the folder that holds `path`;
// "文件不存在" when nothing exists there (links followed). Fails with "打不开文件管理器：…" when
// xdg-open cannot be started or ends with a non-zero status.
Reply reveal_path(const std::string& path);

// Runs on: the call's worker (waits for xdg-open). "文件夹不存在（可能是移动硬盘没插上）" unless
// `path` is a folder (links followed); "打不开文件管理器：…" as for `reveal_path`.
Reply open_folder(const std::string& path);

}  // namespace glyphary
