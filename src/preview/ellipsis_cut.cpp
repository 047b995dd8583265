#include "preview/ellipsis_cut.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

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
  const ShapedLine line = shaper.shape(text, std::vector<PreviewFace*>(text.size(), out.face.get()), FT_Pos(kPreviewMaxWidth) * 64);
  out.glyphs = line.place(line.end(), 0);
  out.advance = out.ink_right = line.width(line.end());
  // Its ink may reach past its advance; the image must hold all of it.
  FT_Face ft = out.face->outlines->ft;
  for (const PlacedGlyph& glyph : out.glyphs) {
    if (FT_Load_Glyph(ft, glyph.id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      continue;
    FT_BBox ink;
    FT_Outline_Get_CBox(&ft->glyph->outline, &ink);
    if (ink.xMax <= ink.xMin) continue;
    out.ink_left = std::min(out.ink_left, glyph.x + ink.xMin);
    out.ink_right = std::max(out.ink_right, glyph.x + ink.xMax);
  }
  return out;
}

int cut_line(const ShapedLine& line, const Ellipsis& ellipsis, int width, std::vector<PlacedGlyph>& glyphs) {
  const FT_Pos room = FT_Pos(width) * 64;
  // What the ellipsis takes before the kept text (a right-to-left line) or after it.
  const FT_Pos lead = line.rtl ? ellipsis.advance - ellipsis.ink_left : 0;
  const FT_Pos tail = line.rtl ? 0 : ellipsis.ink_right;
  // Each glyph's advance by where its cluster starts in the text: the text before a cluster's
  // start is as wide as the advances of the glyphs of the clusters before it, whichever their
  // direction.
  std::vector<std::pair<std::uint32_t, FT_Pos>> clusters;
  for (const ShapedLine::Run& run : line.runs)
    for (const ShapedLine::Glyph& glyph : run.glyphs) clusters.emplace_back(glyph.cluster, glyph.advance);
  std::sort(clusters.begin(), clusters.end());
  // The text is kept up to the last cluster start (or the end of what was shaped) that leaves room
  // for the ellipsis.
  std::optional<std::pair<std::uint32_t, FT_Pos>> keep;
  FT_Pos before = 0;
  for (std::size_t i = 0; i <= clusters.size(); ++i) {
    const bool starts = i == 0 || i == clusters.size() || clusters[i].first != clusters[i - 1].first;
    if (starts && lead + before + tail <= room) keep = {i < clusters.size() ? clusters[i].first : line.end(), before};
    if (i < clusters.size()) before += clusters[i].second;
  }
  if (!keep) return width;  // not even the ellipsis fits: nothing is drawn
  const auto [end, kept] = *keep;
  glyphs = line.place(end, lead);
  const FT_Pos at = line.rtl ? -ellipsis.ink_left : kept;
  for (PlacedGlyph glyph : ellipsis.glyphs) {
    glyph.x += at;
    glyphs.push_back(glyph);
  }
  return static_cast<int>(std::clamp<FT_Pos>((lead + kept + tail + 63) / 64, 1, width));
}

}  // namespace glyphary
