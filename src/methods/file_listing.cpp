#include "methods/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/utf8.h"

namespace glyphary {
namespace {

// Times before 1970 count as 0 for both forms.
std::uint64_t whole_seconds(const struct timespec& t) { return t.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(t.tv_sec); }

double milliseconds(const struct timespec& t) {
  if (t.tv_sec < 0) return 0.0;
  // This order of operations keeps the value identical for an unchanged file, which the page
  // compares for equality.
  return (static_cast<double>(t.tv_nsec) / 1e9 + static_cast<double>(t.tv_sec)) * 1000.0;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

Json list_dir(const std::string& dir) {
  Json rows = Json::array();
  if (dir.empty() || dir.find('\0') != std::string::npos) return rows;
  std::unique_ptr<DIR, DirCloser> handle(opendir(dir.c_str()));
  if (!handle) return rows;
  const int dir_fd = dirfd(handle.get());
  while (const dirent* entry = readdir(handle.get())) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // Examined relative to the open folder: the same entry as dir + "/" + name, without
    // resolving the folder's path again for every entry.
    struct stat st;
    if (fstatat(dir_fd, name, &st, 0) != 0) continue;  // broken link, or gone meanwhile
    rows.push_back(Json::array({lossy_utf8(name), S_ISDIR(st.st_mode), static_cast<std::uint64_t>(st.st_size),
                                whole_seconds(st.st_mtim)}));
  }
  return rows;
}

Json stat_path(const std::string& path) {
  struct stat st;
  // A zero byte would make the system examine a shorter path.
  if (path.empty() || path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) return Json();
  // `id` names the file itself, links followed: the scanner walks a folder reached by several
  // links, or by a link back up its own path, once. Text, as an inode may not fit a double.
  return Json{{"dir", S_ISDIR(st.st_mode)},
              {"size", static_cast<std::uint64_t>(st.st_size)},
              {"mtime", whole_seconds(st.st_mtim)},
              {"mtimeMs", milliseconds(st.st_mtim)},
              {"id", std::to_string(static_cast<std::uint64_t>(st.st_dev)) + ":" +
                         std::to_string(static_cast<std::uint64_t>(st.st_ino))}};
}

}  // namespace glyphary
