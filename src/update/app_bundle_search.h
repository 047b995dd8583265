#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace glyphary {

// The path of an entry called `name` inside `folder`, or inside its subfolders down to `depth`
// levels, in the order the system lists them. Folders ending in ".app" are never entered, so a
// bundle nested in another bundle is not found. Nothing when no such entry exists or `folder`
// cannot be listed.
std::optional<std::filesystem::path> find_app_bundle(const std::filesystem::path& folder, const std::string& name,
                                                     int depth);

}  // namespace glyphary
