#include "preview/sfnt_source.h"

namespace glyphary::sfnt {

std::optional<std::string> Source::fetch(std::uint64_t offset, std::uint64_t length) {
  if (offset >= m_size) return std::string();
  length = std::min(length, m_size - offset);
  if (!spend(length)) return std::nullopt;
  return m_read(offset, static_cast<std::uint32_t>(length));
}

bool Source::spend(std::uint64_t ops) {
  m_spent += ops;
  return m_spent <= m_budget;
}

}  // namespace glyphary::sfnt
