#include "preview/font_file_table.h"

namespace glyphary {

std::shared_ptr<FontFile> FontFileTable::adopt(UniqueFd fd, const struct stat& st, const std::string& path) {
  const std::string key = FileIdentity::of(st).key();
  std::lock_guard lock(m_mutex);
  if (auto known = m_files[key].lock()) return known;
  auto file = std::make_shared<FontFile>(std::move(fd), st, path, m_memory, m_lists);
  m_files[key] = file;
  // Entries of files no longer used are dropped as the table grows, so it stays as small as the
  // set of files in use.
  if (m_files.size() > 64) std::erase_if(m_files, [](const auto& entry) { return entry.second.expired(); });
  return file;
}

}  // namespace glyphary
