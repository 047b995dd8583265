#pragma once
// The end of a preview line too wide for its box: the text is kept from its beginning, in the
// order it is read, up to a whole cluster (no glyph is ever drawn in part), and an ellipsis drawn
// as the face draws one goes where the text goes on: at the right end of a left-to-right line, at
// the left end of a right-to-left one.
#include <memory>
#include <vector>

#include "preview/line_shaper.h"
#include "preview/open_faces.h"
#include "preview/placed_glyph.h"
#include "preview/preview_face.h"
#include "preview/shaped_line.h"

namespace glyphary {

struct Ellipsis {
  std::shared_ptr<PreviewFace> face;  // null: no face draws one, and the cut line ends bare
  std::vector<PlacedGlyph> glyphs;    // at origin 0
  FT_Pos advance = 0;
  FT_Pos ink_left = 0;   // the left edge of its ink, at most 0
  FT_Pos ink_right = 0;  // the right edge of its ink, at least its advance

  // The face's own ellipsis, else three of its full stops, else the one sans-serif draws.
  static Ellipsis of(const std::shared_ptr<PreviewFace>& primary, const std::shared_ptr<PreviewFace>& sans, double pixels,
                     OpenFaces& faces, LineShaper& shaper);
};

// Lays out `line` cut to `width` device pixels with `ellipsis`, into `glyphs`; the width of the
// image that holds it. A line too narrow for even the ellipsis keeps nothing.
int cut_line(const ShapedLine& line, const Ellipsis& ellipsis, int width, std::vector<PlacedGlyph>& glyphs);

}  // namespace glyphary
