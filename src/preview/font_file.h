#pragma once
// One open font file, shared by every face drawn from it (the faces of a collection, the same face
// on several drawing threads): one descriptor read with pread, so a file changed or cut short
// under us gives short reads, never a fault.
#include <hb.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/unique_fd.h"
#include "preview/face_list.h"
#include "preview/face_list_cache.h"
#include "preview/face_names.h"
#include "preview/file_identity.h"
#include "preview/preview_memory.h"

namespace glyphary {

class FontFile {
 public:
  // `fd`: an open regular file described by `st`; the tables HarfBuzz reads count against `memory`;
  // its faces are taken from `lists` when parsed before, else parsed and kept there.
  FontFile(UniqueFd fd, const struct stat& st, std::string path, PreviewMemory& memory, FaceListCache& lists);
  ~FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  const std::string& path() const { return m_path; }
  const FileIdentity& identity() const { return m_identity; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(m_identity.size); }

  // Any thread. Up to `length` bytes at `offset`: fewer at the end of the file or on an error.
  std::size_t read(std::uint64_t offset, unsigned char* out, std::size_t length) const;
  // Any thread. The face the font core names `ps` (the first such in file order), if any. The
  // file's names are read once, on first use.
  std::optional<NamedFace> find_face(const std::string& ps) const;
  // Any thread. Every face of the file by that rule, in file order.
  const FaceList& faces() const;
  // Any thread. The design coordinates of a named instance of this file (none: the default).
  std::vector<std::int32_t> coordinates(const NamedFace& face) const;
  // Any thread. The table directory of the face at `index`, read once.
  std::vector<TableRecord> tables(unsigned index) const;
  // Any thread. HarfBuzz's face for the face at `index`, its tables read from this file as
  // HarfBuzz asks for them, shared by every thread; a new reference the caller destroys, which
  // must go before this file does.
  hb_face_t* shaping_face(unsigned index) const;

 private:
  struct Indexed {
    std::vector<TableRecord> tables;
    hb_face_t* shaping = nullptr;
  };
  Indexed& indexed(unsigned index) const;  // with m_mutex held
  FontBytesReader reader() const;          // reads of this file, for the face-name rule

  UniqueFd m_fd;
  PreviewMemory& m_memory;
  FaceListCache& m_lists;
  std::string m_path;
  FileIdentity m_identity;
  mutable std::once_flag m_names_once;
  mutable std::shared_ptr<const FaceList> m_faces;
  mutable std::mutex m_mutex;
  mutable std::unordered_map<unsigned, Indexed> m_indexed;  // bounded: see indexed()
};

}  // namespace glyphary
