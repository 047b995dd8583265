#pragma once
// The folders whose files the page may load through the asset protocol. It only grows.
#include <expected>
#include <mutex>
#include <string>
#include <vector>

namespace glyphary {

class AssetScope {
 public:
  // Any thread. Grants `dir` and everything below it. A folder that does not exist yet is kept
  // in its normalised written form, so a disk mounted later still works.
  std::expected<void, std::string> allow(const std::string& dir);
  // Any thread. True when `path`, with links and ".." resolved, lies inside a granted folder.
  bool permits(const std::string& path) const;
  // Any thread. Opens `path` for reading when it is a regular file and the file actually opened
  // lies inside a granted folder (judged on the open file, so a link swapped in between the
  // check and the open cannot lead outside). Returns the descriptor, or -1 with errno set
  // (EACCES when the file lies outside every granted folder or is not a regular file).
  int open_permitted(const std::string& path) const;

 private:
  bool inside_granted(const std::string& real_path) const;

  mutable std::mutex m_mutex;
  std::vector<std::string> m_dirs;  // resolved, without a trailing "/"
};

}  // namespace glyphary
