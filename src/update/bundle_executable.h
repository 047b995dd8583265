#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace glyphary {

// The file name of the executable that opening `bundle` would start: CFBundleExecutable from
// Contents/Info.plist when it names one, else the single executable file in Contents/MacOS.
// Nothing when that file is not a runnable regular file inside Contents/MacOS.
std::optional<std::string> bundle_executable(const std::filesystem::path& bundle);

// CFBundleExecutable's value in an XML property list's text; nothing when it has none.
std::optional<std::string> plist_bundle_executable(const std::string& plist);

}  // namespace glyphary
