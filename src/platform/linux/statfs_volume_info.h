#pragma once
// Volume types from statfs: Linux reports a magic number, which is mapped to the names the remote
// test knows.
#include "platform/volume_info.h"

namespace glyphary {

class StatfsVolumeInfo final : public VolumeInfo {
 public:
  std::optional<std::string> file_system_type(const std::string& path) override;
};

// The name for a statfs f_type: "nfs", "cifs" (CIFS and SMB2), "smbfs", "fuse"; "" for the rest.
std::string file_system_type_name(long magic);

}  // namespace glyphary
