#pragma once
// Volume types by path prefix, for paths that exist; a missing path cannot be examined.
#include <map>
#include <mutex>
#include <string>

#include "platform/volume_info.h"

namespace glyphary {

class FakeVolumeInfo final : public VolumeInfo {
 public:
  // Paths that begin with `prefix` lie on a volume of `type` (the longest prefix wins).
  void set_type(const std::string& prefix, const std::string& type);
  std::optional<std::string> file_system_type(const std::string& path) override;

 private:
  std::mutex m_mutex;
  std::map<std::string, std::string> m_types;
};

}  // namespace glyphary
