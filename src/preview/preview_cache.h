#pragma once
// Drawn preview images, most recently used kept, bounded in bytes (not entries), so scrolling past
// any number of fonts holds no more than the bound.
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace glyphary {

class PreviewCache {
 public:
  explicit PreviewCache(std::size_t max_bytes) : m_max_bytes(max_bytes) {}

  // Any thread.
  std::optional<std::string> find(const std::string& key);
  // Any thread. An image larger than the whole bound is not kept.
  void store(const std::string& key, std::string png);
  // Any thread. Bytes held, keys included.
  std::size_t bytes() const;

 private:
  using Entry = std::pair<std::string, std::string>;  // key, PNG
  static std::size_t cost(const Entry& entry) { return entry.first.size() + entry.second.size() + 64; }

  const std::size_t m_max_bytes;
  mutable std::mutex m_mutex;
  std::list<Entry> m_entries;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
  std::size_t m_bytes = 0;
};

}  // namespace glyphary
