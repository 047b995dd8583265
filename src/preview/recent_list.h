#pragma once
// A few shared objects kept by key, most recently used first: a drawing thread's open faces. The
// lists are short (a handful of faces), so a walk beats a map.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace glyphary {

// `T` has a `key` member.
template <typename T>
class RecentList {
 public:
  explicit RecentList(std::size_t capacity) : m_capacity(capacity) {}

  // The entry under `key`, now the most recent; null when there is none.
  std::shared_ptr<T> find(const std::string& key) {
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry->key == key; });
    if (found == m_entries.end()) return nullptr;
    std::rotate(m_entries.begin(), found, found + 1);
    return m_entries.front();
  }
  // Keeps `entry` as the most recent, forgetting the least recent beyond the capacity.
  void add(std::shared_ptr<T> entry) {
    m_entries.insert(m_entries.begin(), std::move(entry));
    if (m_entries.size() > m_capacity) m_entries.pop_back();
  }
  void clear() { m_entries.clear(); }

 private:
  std::size_t m_capacity;
  std::vector<std::shared_ptr<T>> m_entries;  // most recently used first
};

}  // namespace glyphary
