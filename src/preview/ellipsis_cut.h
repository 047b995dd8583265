#pragma once
// The end of a preview line too wide for its box: the line is cut before a whole cluster, so no
// glyph is ever drawn in part, and ends in an ellipsis drawn as the face draws one.
#include <memory>
#include <vector>

#include "preview/line_shaper.h"
#include "preview/open_faces.h"
#include "preview/placed_glyph.h"
#include "preview/preview_face.h"

namespace glyphary {

struct Ellipsis {
  std::shared_ptr<PreviewFace> face;  // null: no face draws one, and the cut line ends bare
  std::vector<PlacedGlyph> glyphs;    // at origin 0
  FT_Pos advance = 0;
  FT_Pos reach = 0;  // the right edge of its ink, at least its advance

  // The face's own ellipsis, else three of its full stops, else the one sans-serif draws.
  static Ellipsis of(const std::shared_ptr<PreviewFace>& primary, const std::shared_ptr<PreviewFace>& sans, double pixels,
                     OpenFaces& faces, LineShaper& shaper);
};

// Cuts `glyphs` (one line from pen 0) to `width` device pixels, the ellipsis after what is kept;
// the width of the image that holds it. A line too narrow for even the ellipsis keeps nothing.
int cut_line(std::vector<PlacedGlyph>& glyphs, const Ellipsis& ellipsis, int width);

}  // namespace glyphary
