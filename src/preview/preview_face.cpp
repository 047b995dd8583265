#include "preview/preview_face.h"

#include <cmath>
#include <cstdint>

namespace glyphary {

PreviewFace::~PreviewFace() {
  if (hb) hb_font_destroy(hb);
}

bool PreviewFace::has(char32_t c) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(hb, c, &glyph) && glyph != 0;
}

std::expected<void, std::string> PreviewFace::set_size(double pixels) {
  const FT_F26Dot6 size = static_cast<FT_F26Dot6>(std::lround(pixels * 64));
  if (auto sized = outlines->set_size(size); !sized) return sized;
  if (char_size != size) {
    // HarfBuzz places glyphs at FreeType's own scale (which may round the size to whole pixels),
    // so each glyph's outline lands where its advance says.
    const FT_Size_Metrics& metrics = outlines->ft->size->metrics;
    const std::uint64_t upem = outlines->ft->units_per_EM;
    hb_font_set_scale(hb, static_cast<int>((std::uint64_t(metrics.x_scale) * upem + 0x8000) >> 16),
                      static_cast<int>((std::uint64_t(metrics.y_scale) * upem + 0x8000) >> 16));
    char_size = size;
  }
  return {};
}

}  // namespace glyphary
