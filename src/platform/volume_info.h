#pragma once
// What kind of volume a path lies on.
#include <optional>
#include <string>

namespace glyphary {

class VolumeInfo {
 public:
  virtual ~VolumeInfo() = default;

  // The type name of the file system holding `path` (e.g. "nfs", "cifs"), or nothing when the path
  // cannot be examined. Types without a name of interest answer an empty text.
  virtual std::optional<std::string> file_system_type(const std::string& path) = 0;
};

}  // namespace glyphary
