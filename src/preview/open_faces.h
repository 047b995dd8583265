#pragma once
// The faces a drawing thread keeps open: the faces the page names and the sans-serif faces that
// stand in for characters they lack, a few of each, most recently used kept. FreeType is not
// thread-safe, so each drawing thread has its own, with a FreeType library of its own.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "preview/fallback_fonts.h"
#include "preview/font_file_table.h"
#include "preview/freetype_library.h"
#include "preview/outline_face.h"
#include "preview/preview_face.h"
#include "preview/recent_list.h"

namespace glyphary {

class OpenFaces {
 public:
  OpenFaces(FontFileTable& files, FallbackFonts& fallback);
  ~OpenFaces();
  OpenFaces(const OpenFaces&) = delete;
  OpenFaces& operator=(const OpenFaces&) = delete;

  // The face of `file` the font core names `ps`. Errors are the reason it cannot be drawn.
  std::expected<std::shared_ptr<PreviewFace>, std::string> named(const std::shared_ptr<FontFile>& file, const std::string& ps);
  // The face "sans-serif" matches, at `pixels`; null when there is none.
  std::shared_ptr<PreviewFace> sans_serif(double pixels);
  // The sans-serif face fontconfig chooses for `c`, at `pixels`; null when there is none.
  std::shared_ptr<PreviewFace> for_char(char32_t c, double pixels);
  // Closes every face this thread keeps (faces in use live on until let go).
  void clear();

  FT_Library library() const { return m_library.get(); }

 private:
  std::expected<std::shared_ptr<PreviewFace>, std::string> open(const std::shared_ptr<FontFile>& file, unsigned index,
                                                               const std::vector<std::int32_t>& coords, const std::string& key);
  std::shared_ptr<PreviewFace> fallback(const std::optional<FallbackFace>& where, double pixels);

  FontFileTable& m_files;
  FallbackFonts& m_fallback;
  FreetypeLibrary m_library;  // first in, last out: every face below is FreeType's
  RecentList<OutlineFace> m_outlines;
  RecentList<PreviewFace> m_faces;
};

}  // namespace glyphary
