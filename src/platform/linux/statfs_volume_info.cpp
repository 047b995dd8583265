#include "platform/linux/statfs_volume_info.h"

#include <sys/vfs.h>

namespace glyphary {

namespace {
// Values of statfs f_type (linux/magic.h and the CIFS client's own).
constexpr unsigned long nfs_magic = 0x6969;
constexpr unsigned long smb_magic = 0x517B;
constexpr unsigned long cifs_magic = 0xFF534D42;
constexpr unsigned long smb2_magic = 0xFE534D42;
constexpr unsigned long fuse_magic = 0x65735546;
}  // namespace

std::string file_system_type_name(long magic) {
  // f_type is a signed word on some architectures; compare its low 32 bits.
  switch (static_cast<unsigned long>(magic) & 0xFFFFFFFFul) {
    case nfs_magic: return "nfs";
    case smb_magic: return "smbfs";
    case cifs_magic:
    case smb2_magic: return "cifs";
    case fuse_magic: return "fuse";
  }
  return "";
}

std::optional<std::string> StatfsVolumeInfo::file_system_type(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return std::nullopt;
  return file_system_type_name(static_cast<long>(info.f_type));
}

}  // namespace glyphary
