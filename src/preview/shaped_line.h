#pragma once
// A preview line shaped run by run, the runs in logical order (the order of the text), each run's
// glyphs as HarfBuzz gives them (left to right on the screen). Kept apart from where the glyphs go,
// so the line can be cut by the text's order, keeping its beginning in either direction, and only
// then laid out on the screen.
#include <cstdint>
#include <vector>

#include "preview/placed_glyph.h"

namespace glyphary {

struct ShapedLine {
  struct Glyph {
    PreviewFace* face;
    unsigned id;
    FT_Pos advance, x_offset, y_offset;  // 26.6 device pixels
    std::uint32_t cluster;               // the text position its cluster starts at
  };
  struct Run {
    std::uint32_t start = 0, end = 0;  // the characters shaped, [start, end)
    std::uint8_t level = 0;            // bidi embedding level: odd right to left
    std::vector<Glyph> glyphs;
  };

  std::vector<Run> runs;
  std::vector<bool> spaces;  // per character, as BidiLevels gives them
  bool rtl = false;   // the line's direction: where it starts, and where a cut line's ellipsis goes
  bool whole = true;  // every character was shaped; false when shaping stopped at the widest image

  // One past the last character shaped.
  std::uint32_t end() const { return runs.empty() ? 0 : runs.back().end; }
  // The advance of the characters before `end`.
  FT_Pos width(std::uint32_t end) const;
  // The glyphs of the characters before `end`, in screen order from `x` on: the runs ordered as
  // the bidi algorithm orders them (rule L2), each run's glyphs in its own order, and the spaces
  // the line ends in at its end (rule L1).
  std::vector<PlacedGlyph> place(std::uint32_t end, FT_Pos x) const;
};

}  // namespace glyphary
