/*
 * Loads each glyph as an unhinted outline, moves it to its place and lets FreeType hand back spans
 * of coverage, which a callback blends into the image. A face has one glyph slot that the next
 * load overwrites, so each glyph is drawn before another is loaded.
 */
#include "preview/glyph_raster.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cstdint>

namespace glyphary {
namespace {

struct Canvas {
  CoverageImage* image;
  int baseline;
};

// Spans arrive in outline coordinates (y up, 0 at the baseline), already clipped to the image.
void blend_spans(int y, int count, const FT_Span* spans, void* user) {
  auto* canvas = static_cast<Canvas*>(user);
  // Flips the axis: with the baseline at 20, y 0 is row 19, just above it, and y -1 is row 20.
  const int row = canvas->baseline - 1 - y;
  if (row < 0 || row >= canvas->image->height) return;
  std::uint8_t* line = canvas->image->coverage.data() + std::size_t(row) * canvas->image->width;
  for (int i = 0; i < count; ++i) {
    const int from = std::max(0, int(spans[i].x));
    const int to = std::min(canvas->image->width, int(spans[i].x) + int(spans[i].len));
    const unsigned a = spans[i].coverage;
    // Overlapping glyphs build up without overflowing: 100 under a span of 128 gives 128 + 100 -
    // 50 = 178, and 255 stays 255.
    for (int x = from; x < to; ++x) line[x] = static_cast<std::uint8_t>(line[x] + a - line[x] * a / 255);
  }
}

}  // namespace

bool rasterise(FT_Library library, const std::vector<PlacedGlyph>& glyphs, const PreviewFace* primary, int baseline,
               CoverageImage& image) {
  Canvas canvas{&image, baseline};
  FT_Raster_Params params{};
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = blend_spans;
  params.user = &canvas;
  // The raster works in whole pixels of outline space: x right, y up from the baseline.
  params.clip_box = FT_BBox{0, baseline - image.height, image.width, baseline};
  for (const PlacedGlyph& glyph : glyphs) {
    FT_Face ft = glyph.face->outlines->ft;
    if (FT_Load_Glyph(ft, glyph.id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
      // Only the primary face's failure ends the drawing; a glyph another face cannot load is left
      // out.
      if (glyph.face == primary) return false;
      continue;
    }
    if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    FT_Outline_Translate(&ft->glyph->outline, glyph.x, glyph.y);
    if (FT_Outline_Render(library, &ft->glyph->outline, &params) != 0 && glyph.face == primary) return false;
  }
  return true;
}

}  // namespace glyphary
