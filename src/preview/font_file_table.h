#pragma once
// The open font files, by identity: a file asked for again while any face still uses it is the
// same FontFile. Holds no file open by itself, but keeps the face lists of files it opened (bounded
// in bytes), so a file is parsed once. Its files and every renderer drawing from them share one
// memory budget.
#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/unique_fd.h"
#include "preview/face_list_cache.h"
#include "preview/font_file.h"
#include "preview/preview_memory.h"

namespace glyphary {

class FontFileTable {
 public:
  explicit FontFileTable(std::size_t memory_bytes = kPreviewMemoryBytes) : m_memory(memory_bytes), m_lists(kFaceListBytes) {}
  PreviewMemory& memory() { return m_memory; }

  // Any thread. The shared file for `fd` (an open regular file described by `st`); `fd` is
  // closed when a file with the same identity is already open.
  std::shared_ptr<FontFile> adopt(UniqueFd fd, const struct stat& st, const std::string& path);

 private:
  // Face lists of real files hold a few hundred bytes: room for every file of a large library.
  static constexpr std::size_t kFaceListBytes = std::size_t(16) << 20;

  PreviewMemory m_memory;  // first in, last out: files give back to it as they close
  FaceListCache m_lists;
  std::mutex m_mutex;
  std::unordered_map<std::string, std::weak_ptr<FontFile>> m_files;
};

}  // namespace glyphary
