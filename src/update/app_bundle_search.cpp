#include "update/app_bundle_search.h"

#include <system_error>

namespace glyphary {

std::optional<std::filesystem::path> find_app_bundle(const std::filesystem::path& folder, const std::string& name,
                                                     int depth) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return std::nullopt;
    const fs::path& path = entries->path();
    if (path.filename() == name) return path;
    if (depth <= 0 || path.extension() == ".app") continue;
    std::error_code kind_error;
    if (!fs::is_directory(path, kind_error)) continue;  // follows symbolic links
    if (auto found = find_app_bundle(path, name, depth - 1)) return found;
  }
  return std::nullopt;
}

}  // namespace glyphary
