#pragma once
// One glyph of a preview line, where the line puts it.
#include <ft2build.h>
#include FT_FREETYPE_H

namespace glyphary {

struct PreviewFace;

struct PlacedGlyph {
  PreviewFace* face;
  unsigned id;
  FT_Pos x, y;  // origin in 26.6 device pixels; y up from the baseline
};

}  // namespace glyphary
