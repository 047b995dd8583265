/*
 * Matches paths against prefixes as plain text, after checking that the path exists.
 */
#include "platform/fake/fake_volume_info.h"

#include <sys/stat.h>

namespace glyphary {

void FakeVolumeInfo::set_type(const std::string& prefix, const std::string& type) {
  std::lock_guard lock(m_mutex);
  m_types[prefix] = type;
}

std::optional<std::string> FakeVolumeInfo::file_system_type(const std::string& path) {
  struct stat info {};
  // c_str() would end at an embedded zero byte and examine a shorter path.
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  std::lock_guard lock(m_mutex);
  std::string type;
  std::size_t matched = 0;
  for (const auto& [prefix, name] : m_types)
    if (path.starts_with(prefix) && prefix.size() >= matched) {
      matched = prefix.size();
      type = name;
    }
  // A path that exists but matches no prefix gives an empty type, not nullopt.
  return type;
}

}  // namespace glyphary
