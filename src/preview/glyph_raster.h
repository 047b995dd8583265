#pragma once
// Draws placed glyphs into a coverage image with FreeType's anti-aliasing rasteriser, each outline
// blended into what is already there, clipped to the image.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

#include "preview/coverage_image.h"
#include "preview/placed_glyph.h"
#include "preview/preview_face.h"

namespace glyphary {

// Draws `glyphs` into `image` (already sized and blank), `baseline` rows from its top. False when
// a glyph of `primary` cannot be read or drawn: a broken face, not a blank in the preview.
bool rasterise(FT_Library library, const std::vector<PlacedGlyph>& glyphs, const PreviewFace* primary, int baseline,
               CoverageImage& image);

}  // namespace glyphary
