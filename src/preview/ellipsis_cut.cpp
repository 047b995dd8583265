#include "preview/ellipsis_cut.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <string>

#include "preview/preview_constants.h"

namespace glyphary {

Ellipsis Ellipsis::of(const std::shared_ptr<PreviewFace>& primary, const std::shared_ptr<PreviewFace>& sans, double pixels,
                      OpenFaces& faces, LineShaper& shaper) {
  Ellipsis out;
  out.face = primary;
  std::u32string text = U"\u2026";
  if (!primary->has(U'\u2026')) {
    if (primary->has(U'.')) {
      text = U"...";
    } else if (sans && sans->has(U'\u2026')) {
      out.face = sans;
    } else {
      out.face = faces.for_char(U'\u2026', pixels);
    }
  }
  if (!out.face) return out;
  shaper.shape(text, 0, text.size(), *out.face, out.advance, FT_Pos(kPreviewMaxWidth) * 64, out.glyphs);
  out.reach = out.advance;
  // Its ink may reach past its advance; the image must hold all of it.
  FT_Face ft = out.face->outlines->ft;
  for (const PlacedGlyph& glyph : out.glyphs) {
    if (FT_Load_Glyph(ft, glyph.id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      continue;
    FT_BBox ink;
    FT_Outline_Get_CBox(&ft->glyph->outline, &ink);
    if (ink.xMax > ink.xMin) out.reach = std::max(out.reach, glyph.x + ink.xMax);
  }
  return out;
}

int cut_line(std::vector<PlacedGlyph>& glyphs, const Ellipsis& ellipsis, int width) {
  // Cut before the last cluster that leaves room for the ellipsis.
  const FT_Pos room = FT_Pos(width) * 64;
  std::size_t keep = 0;
  for (std::size_t k = 0; k < glyphs.size(); ++k)
    if (glyphs[k].starts_cluster && glyphs[k].pen + ellipsis.reach <= room) keep = k;
  const FT_Pos at = keep < glyphs.size() ? glyphs[keep].pen : 0;
  glyphs.resize(keep);
  if (at + ellipsis.reach > room) return width;  // not even the ellipsis fits: nothing is drawn
  for (PlacedGlyph glyph : ellipsis.glyphs) {
    glyph.x += at;
    glyphs.push_back(glyph);
  }
  return static_cast<int>(std::clamp<FT_Pos>((at + ellipsis.reach + 63) / 64, 1, width));
}

}  // namespace glyphary
