#include "automation/permission_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "automation/permission_warmup.h"
#include "automation/target.h"
#include "platform/fd_io.h"
#include "platform/folders.h"
#include "platform/utf8.h"
#include "platform/private_folder.h"
#include "platform/unique_fd.h"

namespace glyphary {
std::optional<std::string> read_permission_marker(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > 65536) return std::nullopt;  // a bundle identifier is short
  }
  return text;
}

std::string permission_marker_path() {
  auto dir = private_dir();
  return dir ? join_path(*dir, "quillon-client-ask-permission") : std::string();
}

bool write_permission_marker(const std::string& bundle) {
  const std::string marker = permission_marker_path();
  if (marker.empty()) return false;
  std::string temporary = marker + ".XXXXXX";
  // mkstemp makes the file new (O_EXCL) with mode 0600, so nothing planted is written through.
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd) return false;
  bool written = write_all(fd.get(), bundle);
  fd.reset();
  if (!written || ::rename(temporary.c_str(), marker.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

void replay_permission_marker(NativeContext& context) {
  const std::string marker = permission_marker_path();
  if (marker.empty()) return;
  std::optional<std::string> text = read_permission_marker(marker);
  // Whatever lies under the marker's name goes, so nothing is replayed or looked at twice; a link
  // is removed itself, never what it points to.
  ::unlink(marker.c_str());
  if (!text || !is_valid_utf8(*text) || text->find('\0') != std::string::npos) return;
  adopt_target_with_bundle(context, *text);
  start_permission_warmup(context, *text);
}

}  // namespace glyphary
