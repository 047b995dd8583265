#include "fonts/remote_volume.h"

#include <array>
#include <string_view>

#include "platform/folders.h"

namespace glyphary {

namespace {

// "fuse" stands for the user-space file systems (sshfs, rclone and the like) that Linux reports
// under one type.
constexpr std::array<std::string_view, 9> remote_types = {"nfs",    "ftp",     "cifs",    "smbfs", "afpfs",
                                                          "webdav", "macfuse", "osxfuse", "fuse"};

}  // namespace

bool is_remote_path(const std::string& path, const std::string& home, VolumeInfo& volumes) {
  for (const char* cloud : {"/Library/CloudStorage/", "/Library/Mobile Documents/"})
    if (path.starts_with(home + cloud)) return true;
  std::optional<std::string> type = volumes.file_system_type(path);
  if (!type) return false;
  for (std::string_view remote : remote_types)
    if (*type == remote) return true;
  return false;
}

}  // namespace glyphary
