#include "update/app_bundle_search.h"

#include <dirent.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace glyphary {

std::optional<std::filesystem::path> find_app_bundle(const std::filesystem::path& folder, const std::string& name,
                                                     int depth) {
  namespace fs = std::filesystem;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return std::nullopt;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (!entry) break;  // the end, or a read failure after which nothing more can be listed
    const std::string entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    const fs::path path = folder / entry_name;
    if (entry_name == name) return path;
    if (depth <= 0 || path.extension() == ".app") continue;
    std::error_code kind_error;
    if (!fs::is_directory(path, kind_error)) continue;  // follows symbolic links; an error skips it
    if (auto found = find_app_bundle(path, name, depth - 1)) return found;
  }
  return std::nullopt;
}

}  // namespace glyphary
