#pragma once
// Draws one preview: a text in one face, shaped with HarfBuzz and rasterised with FreeType into a
// coverage image of the preview box. Characters the face lacks are drawn from sans-serif; a face
// that cannot be drawn gives the fallback text in sans-serif and one line on standard error.
//
// Threading: a renderer is used by one thread at a time (FreeType's library and faces are not
// thread-safe); each drawing thread owns one. The file table and fallback fonts are shared.
#include <memory>
#include <string>
#include <vector>

#include "preview/coverage_image.h"
#include "preview/fallback_fonts.h"
#include "preview/font_file_table.h"
#include "preview/line_shaper.h"
#include "preview/open_faces.h"
#include "preview/preview_request.h"
#include "preview/preview_text.h"

namespace glyphary {

class PreviewRenderer {
 public:
  PreviewRenderer(FontFileTable& files, FallbackFonts& fallback);
  PreviewRenderer(const PreviewRenderer&) = delete;
  PreviewRenderer& operator=(const PreviewRenderer&) = delete;

  // `file` holds the face the request names; null draws the fallback text in sans-serif.
  CoverageImage draw(const PreviewRequest& request, const std::shared_ptr<FontFile>& file);

 private:
  // Draws `text` in `primary`, characters it lacks from sans-serif, into `image`; false when a
  // glyph of `primary` cannot be read or drawn.
  bool compose(const PreviewText& text, const std::shared_ptr<PreviewFace>& primary, const std::shared_ptr<PreviewFace>& sans,
               const PreviewRequest& request, CoverageImage& image);

  FontFileTable& m_files;
  OpenFaces m_faces;
  LineShaper m_shaper;
};

}  // namespace glyphary
