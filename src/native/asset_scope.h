#pragma once
// The folders whose files the page may load through the asset protocol. It only grows.
#include <expected>
#include <mutex>
#include <string>
#include <vector>

#include "native/refusal.h"
#include "platform/unique_fd.h"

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
  // check and the open cannot lead outside). NotFound only for a file missing from a granted
  // folder; nothing is told about files elsewhere.
  std::expected<UniqueFd, Refusal> open(const std::string& path) const;

 private:
  bool inside_granted(const std::string& real_path) const;
  Refusal refusal_for(const std::string& path, int error) const;

  mutable std::mutex m_mutex;
  std::vector<std::string> m_dirs;  // resolved, without a trailing "/"
};

}  // namespace glyphary
