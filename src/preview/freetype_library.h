#pragma once
// FreeType with its allocations counted against the previews' memory budget: a face whose tables
// ask for more than is left fails to open instead of taking the memory. One per drawing thread
// (FreeType's library is not thread-safe).
#include <ft2build.h>
#include FT_FREETYPE_H

#include "preview/preview_memory.h"

namespace glyphary {

class FreetypeLibrary {
 public:
  explicit FreetypeLibrary(PreviewMemory& budget);
  ~FreetypeLibrary();
  FreetypeLibrary(const FreetypeLibrary&) = delete;
  FreetypeLibrary& operator=(const FreetypeLibrary&) = delete;

  // Null when FreeType could not start.
  FT_Library get() const { return m_library; }

 private:
  FT_MemoryRec_ m_memory{};
  FT_Library m_library = nullptr;
};

}  // namespace glyphary
