#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/folders.h"
#include "platform/utf8.h"
#include "platform/os_error.h"

namespace glyphary {
namespace {

// Only a folder no one else can enter keeps others from planting, swapping or reading entries.
int check_private(const struct stat& info) {
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) return EACCES;
  return 0;
}

int check_private(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  return check_private(info);
}

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// One look rather than open, fstat and close, since the page's `info` asks on every call; a link
// in the last place is looked at itself, never followed.
bool usable_runtime_dir(const std::string& dir) {
  struct stat info {};
  return ::lstat(dir.c_str(), &info) == 0 && check_private(info) == 0;
}

std::mutex fallback_mutex;
std::string fallback;  // the fresh folder this process made, if any

}  // namespace

std::expected<UniqueFd, int> open_existing_private_folder(int parent, const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return std::unexpected(EINVAL);
  UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::unexpected(errno);
  if (int refused = check_private(fd.get())) return std::unexpected(refused);
  return fd;
}

std::expected<UniqueFd, int> open_private_folder(int parent, const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return std::unexpected(EINVAL);
  if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno);
  return open_existing_private_folder(parent, name);
}

std::optional<std::string> private_runtime_dir() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime && runtime[0] == '/' && is_valid_utf8(runtime)) {
    std::string dir = without_trailing_slashes(runtime);
    if (usable_runtime_dir(dir)) return dir;
  }
  return std::nullopt;
}

std::expected<std::string, std::string> private_dir() {
  if (auto runtime = private_runtime_dir()) return *runtime;
  const std::string temp = without_trailing_slashes(temp_dir());
  const std::string fixed = join_path(temp, "glyphary-" + std::to_string(::geteuid()));
  if (open_private_folder(AT_FDCWD, fixed)) return fixed;

  // The fixed name is taken by someone else: a fresh folder, kept for the rest of the process so
  // that every caller agrees on it.
  std::lock_guard lock(fallback_mutex);
  if (!fallback.empty() && usable_runtime_dir(fallback)) return fallback;
  std::string pattern = join_path(temp, "glyphary-XXXXXX");
  if (!::mkdtemp(pattern.data())) return std::unexpected(os_error_text(errno));
  fallback = pattern;
  return fallback;
}

std::expected<std::string, std::string> private_subdir(const std::string& name) {
  auto dir = private_dir();
  if (!dir) return dir;
  UniqueFd parent(::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!parent) return std::unexpected(os_error_text(errno));
  auto folder = open_private_folder(parent.get(), name);
  if (!folder) return std::unexpected(os_error_text(folder.error()));
  return join_path(*dir, name);
}

void remove_fresh_private_dir() {
  std::lock_guard lock(fallback_mutex);
  if (fallback.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(fallback, ignored);
  fallback.clear();
}

}  // namespace glyphary
