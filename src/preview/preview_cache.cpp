/*
 * Keeps images in a list, most recently used first, with an index of iterators into it, all under
 * one mutex.
 */
#include "preview/preview_cache.h"

namespace glyphary {

std::optional<std::string> PreviewCache::find(const std::string& key) {
  std::lock_guard lock(m_mutex);
  auto found = m_index.find(key);
  if (found == m_index.end()) return std::nullopt;
  // Splicing moves the node itself, so the iterator in the index stays valid.
  m_entries.splice(m_entries.begin(), m_entries, found->second);
  return found->second->second;
}

void PreviewCache::store(const std::string& key, std::string png) {
  std::lock_guard lock(m_mutex);
  if (auto found = m_index.find(key); found != m_index.end()) {
    m_bytes -= cost(*found->second);
    m_entries.erase(found->second);
    m_index.erase(found);
  }
  Entry entry{key, std::move(png)};
  // An image over the whole bound is not kept, so the loop below ends before it reaches the new
  // entry.
  if (cost(entry) > m_max_bytes) return;
  m_bytes += cost(entry);
  m_entries.push_front(std::move(entry));
  m_index[key] = m_entries.begin();
  while (m_bytes > m_max_bytes) {
    m_bytes -= cost(m_entries.back());
    m_index.erase(m_entries.back().first);
    m_entries.pop_back();
  }
}

std::size_t PreviewCache::bytes() const {
  std::lock_guard lock(m_mutex);
  return m_bytes;
}

}  // namespace glyphary
