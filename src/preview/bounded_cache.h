#pragma once
// A cache bounded in bytes (not entries), most recently used kept, shared by threads: drawn images,
// parsed face lists. However many files or fonts pass through, it holds no more than its bound.
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace glyphary {

// `size_of` tells what a value holds in memory; keys count too.
template <typename Value, std::size_t (*size_of)(const Value&)>
class BoundedCache {
 public:
  explicit BoundedCache(std::size_t max_bytes) : m_max_bytes(max_bytes) {}
  BoundedCache(const BoundedCache&) = delete;
  BoundedCache& operator=(const BoundedCache&) = delete;

  // Any thread.
  std::optional<Value> find(const std::string& key) {
    std::lock_guard lock(m_mutex);
    auto found = m_index.find(key);
    if (found == m_index.end()) return std::nullopt;
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->second;
  }

  // Any thread. A value larger than the whole bound is not kept.
  void store(const std::string& key, Value value) {
    std::lock_guard lock(m_mutex);
    if (auto found = m_index.find(key); found != m_index.end()) {
      m_bytes -= cost(*found->second);
      m_entries.erase(found->second);
      m_index.erase(found);
    }
    Entry entry{key, std::move(value)};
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

  // Any thread. Bytes held, keys included.
  std::size_t bytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
  }

 private:
  using Entry = std::pair<std::string, Value>;
  static std::size_t cost(const Entry& entry) { return entry.first.size() + size_of(entry.second) + 64; }

  const std::size_t m_max_bytes;
  mutable std::mutex m_mutex;
  std::list<Entry> m_entries;  // most recently used first
  std::unordered_map<std::string, typename std::list<Entry>::iterator> m_index;
  std::size_t m_bytes = 0;
};

}  // namespace glyphary
