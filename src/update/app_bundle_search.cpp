#include "update/app_bundle_search.h"

#include <dirent.h>
#include <sys/stat.h>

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

bool is_unpacked_bundle_folder(const std::filesystem::path& bundle, const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  auto real_folder = [](const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  };
  // Missing is no link: the search for the executable then finds nothing, and says so.
  auto no_link = [](const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode);
  };
  if (!real_folder(bundle) || !no_link(bundle / "Contents") || !no_link(bundle / "Contents" / "MacOS")) return false;
  std::error_code error;
  const fs::path real = fs::canonical(bundle, error);
  if (error) return false;
  const fs::path real_root = fs::canonical(root, error);
  if (error) return false;
  // Inside: the root's every component begins the bundle's real path, and something follows.
  auto at = real.begin();
  for (auto part = real_root.begin(); part != real_root.end(); ++part, ++at)
    if (at == real.end() || *at != *part) return false;
  return at != real.end();
}

}  // namespace glyphary
