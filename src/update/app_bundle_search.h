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

// True when `bundle` is a real folder of the unpacked archive: not a link, lying (links above it
// resolved) inside `root`, with no link for "Contents" or "Contents/MacOS". A link swapped
// in as the application would make every later start run whatever it points to.
bool is_unpacked_bundle_folder(const std::filesystem::path& bundle, const std::filesystem::path& root);

}  // namespace glyphary
