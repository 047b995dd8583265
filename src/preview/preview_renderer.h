#pragma once
// Draws one preview: a text in one face, shaped with HarfBuzz and rasterised with FreeType into a
// coverage image of the preview box. Characters the face lacks are drawn from sans-serif; a face
// that cannot be drawn gives the fallback text in sans-serif and one line on standard error.
//
// Threading: a renderer is used by one thread at a time (FreeType's library and faces are not
// thread-safe); each drawing thread owns one. The file table and fallback fonts are shared.
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "preview/coverage_image.h"
#include "preview/fallback_fonts.h"
#include "preview/font_file.h"
#include "preview/preview_request.h"

namespace glyphary {

// The box a preview fills, in device pixels: height round(s * 1.3 * r) (line height 1.3), the
// baseline round(1.03 * s * r) from the top, the same for every face so rows line up.
struct PreviewBox {
  int height = 0;
  int baseline = 0;
};
PreviewBox preview_box(int size, double ratio);

class PreviewRenderer {
 public:
  PreviewRenderer(FontFileTable& files, FallbackFonts& fallback);
  ~PreviewRenderer();
  PreviewRenderer(const PreviewRenderer&) = delete;
  PreviewRenderer& operator=(const PreviewRenderer&) = delete;

  // `file` holds the face the request names; null draws the fallback text in sans-serif.
  CoverageImage draw(const PreviewRequest& request, const std::shared_ptr<FontFile>& file);

 private:
  struct Outlines;
  struct Face;
  struct Glyph;
  // Errors are the reason a face cannot be drawn, for the log line.
  std::expected<std::shared_ptr<Outlines>, std::string> outlines_for(const std::shared_ptr<FontFile>& file, unsigned index,
                                                                     const std::vector<std::int32_t>& coords);
  std::expected<std::shared_ptr<Face>, std::string> named_face(const std::shared_ptr<FontFile>& file, const std::string& ps);
  std::shared_ptr<Face> fallback_face(const FallbackFace& where);
  std::expected<std::shared_ptr<Face>, std::string> open_face(const std::shared_ptr<FontFile>& file, unsigned index,
                                                              const std::vector<std::int32_t>& coords,
                                                              const std::string& key);
  std::shared_ptr<Face> recent(const std::string& key);
  void remember(std::shared_ptr<Face> face);
  std::expected<void, std::string> set_size(Face& face, double pixels);
  // Draws `text` in `primary`, characters it lacks from sans-serif, into `image`; false when a
  // glyph of `primary` cannot be read or drawn.
  bool compose(const std::u32string& text, const std::shared_ptr<Face>& primary, const std::shared_ptr<Face>& sans,
               const PreviewRequest& request, CoverageImage& image);
  // Appends the glyphs of text[start, end) shaped in `face` from `pen` on, advancing it; false
  // when it stopped at `limit` before the end.
  bool shape(const std::u32string& text, std::size_t start, std::size_t end, Face& face, long& pen, long limit,
             std::vector<Glyph>& glyphs);
  // The ellipsis that ends a cut run, at origin 0: its advance and the right edge of its ink.
  std::vector<Glyph> ellipsis(const std::shared_ptr<Face>& primary, const std::shared_ptr<Face>& sans, double pixels,
                              std::vector<std::shared_ptr<Face>>& in_use, long& advance, long& reach);

  FontFileTable& m_files;
  FallbackFonts& m_fallback;
  struct Library;
  std::unique_ptr<Library> m_library;
  std::vector<std::shared_ptr<Outlines>> m_outlines;  // most recently used first
  std::vector<std::shared_ptr<Face>> m_recent;        // most recently used first
};

}  // namespace glyphary
