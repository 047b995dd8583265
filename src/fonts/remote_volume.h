#pragma once
// Whether a path lies on a network volume or in a cloud-synchronised folder, where fonts are
// copied to the local disk before they are registered.
#include <string>

#include "platform/volume_info.h"

namespace glyphary {

// True when `path` begins, byte for byte, with `home` + "/Library/CloudStorage/" or `home` +
// "/Library/Mobile Documents/", or lies on a volume of a network or user-space file-system type.
// A path that cannot be examined is not remote.
bool is_remote_path(const std::string& path, const std::string& home, VolumeInfo& volumes);

}  // namespace glyphary
