#include "preview/shaped_line.h"

#include <algorithm>

namespace glyphary {

FT_Pos ShapedLine::width(std::uint32_t end) const {
  FT_Pos total = 0;
  for (const Run& run : runs)
    for (const Glyph& glyph : run.glyphs)
      if (glyph.cluster < end) total += glyph.advance;
  return total;
}

std::vector<PlacedGlyph> ShapedLine::place(std::uint32_t end, FT_Pos x) const {
  std::uint32_t spaced = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(spaces.size()));
  while (spaced > 0 && spaces[spaced - 1]) --spaced;
  // Rule L2: from the highest level down to the lowest odd one, every stretch of runs at that
  // level or higher is reversed.
  std::vector<const Run*> order;
  for (const Run& run : runs)
    if (run.start < spaced) order.push_back(&run);
  std::uint8_t highest = 0, lowest_odd = 255;
  for (const Run* run : order) {
    highest = std::max(highest, run->level);
    if (run->level % 2) lowest_odd = std::min(lowest_odd, run->level);
  }
  for (int level = highest; level >= lowest_odd && level > 0; --level) {
    for (auto from = order.begin(); from != order.end();) {
      if ((*from)->level < level) {
        ++from;
        continue;
      }
      auto to = std::find_if(from, order.end(), [&](const Run* run) { return run->level < level; });
      std::reverse(from, to);
      from = to;
    }
  }
  std::vector<PlacedGlyph> out;
  auto put = [&](const Glyph& glyph) {
    out.push_back(PlacedGlyph{glyph.face, glyph.id, x + glyph.x_offset, glyph.y_offset});
    x += glyph.advance;
  };
  // The spaces the line ends in are a run of its own level, last in the text's order: at the right
  // end of a left-to-right line, at the left of a right-to-left one.
  auto put_spaces = [&] {
    for (const Run& run : runs)
      for (const Glyph& glyph : run.glyphs)
        if (glyph.cluster >= spaced && glyph.cluster < end) put(glyph);
  };
  if (rtl) put_spaces();
  for (const Run* run : order)
    for (const Glyph& glyph : run->glyphs)
      if (glyph.cluster < spaced) put(glyph);
  if (!rtl) put_spaces();
  return out;
}

}  // namespace glyphary
