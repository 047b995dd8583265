#include "preview/line_shaper.h"

#include <cstdint>

namespace glyphary {

LineShaper::LineShaper() : m_buffer(hb_buffer_create()) {}

LineShaper::~LineShaper() { hb_buffer_destroy(m_buffer); }

bool LineShaper::shape(const std::u32string& text, std::size_t start, std::size_t end, PreviewFace& face, FT_Pos& pen, FT_Pos limit,
                       std::vector<PlacedGlyph>& glyphs) {
  hb_buffer_reset(m_buffer);
  hb_buffer_add_utf32(m_buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                      static_cast<unsigned>(start), static_cast<int>(end - start));
  hb_buffer_guess_segment_properties(m_buffer);
  hb_shape(face.hb, m_buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(m_buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(m_buffer, nullptr);
  for (unsigned g = 0; g < count; ++g) {
    if (pen >= limit) return false;
    // HarfBuzz gives a ligature and a character with its marks one cluster.
    const bool starts = g == 0 || info[g].cluster != info[g - 1].cluster;
    glyphs.push_back(PlacedGlyph{&face, info[g].codepoint, pen + pos[g].x_offset, pos[g].y_offset, pen, starts});
    pen += pos[g].x_advance;
  }
  return true;
}

}  // namespace glyphary
