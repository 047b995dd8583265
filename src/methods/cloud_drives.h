#pragma once
// Where the Baidu Netdisk and Quark desktop clients put their downloads, and opening them.
#include <string>
#include <vector>

#include "native/json.h"

namespace glyphary {

// Runs on: the call's worker. [Baidu entry, Quark entry], each {kind, name, installed, dir}.
Json cloud_dirs();

// Runs on: blocking pool (waits for gtk-launch; killed at its deadline). "baidu" opens Baidu
// Netdisk, anything else Quark; "没有找到网盘客户端，请先安装" when the client cannot be launched.
Reply open_cloud(const std::string& kind);

// True when anything exists at /Applications/<bundle> or <home>/Applications/<bundle>.
bool app_installed(const std::string& bundle);

// The first candidate that is a folder (links followed), as text; "" when none is.
std::string first_existing_dir(const std::vector<std::string>& candidates);

}  // namespace glyphary
