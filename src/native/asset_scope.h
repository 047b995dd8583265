#pragma once
// The folders whose files the page may load through the asset protocol. It only grows.
#include <expected>
#include <mutex>
#include <string>
#include <vector>

namespace glyphary {

class AssetScope {
 public:
  // Any thread. Grants `dir` and everything below it.
  std::expected<void, std::string> allow(const std::string& dir);
  // Any thread. True when `path`, with links and ".." resolved, lies inside a granted folder.
  bool permits(const std::string& path) const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_dirs;  // resolved, without a trailing "/"
};

}  // namespace glyphary
