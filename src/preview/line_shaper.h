#pragma once
// Shapes the runs of a preview line with HarfBuzz, each run in its own face, one after the other on
// one baseline. One per drawing thread: it keeps its HarfBuzz buffer.
#include <hb.h>

#include <string>
#include <vector>

#include "preview/placed_glyph.h"
#include "preview/preview_face.h"

namespace glyphary {

class LineShaper {
 public:
  LineShaper();
  ~LineShaper();
  LineShaper(const LineShaper&) = delete;
  LineShaper& operator=(const LineShaper&) = delete;

  // Appends the glyphs of text[start, end) shaped in `face` from `pen` on, advancing it; false
  // when it stopped at `limit` before the end.
  bool shape(const std::u32string& text, std::size_t start, std::size_t end, PreviewFace& face, FT_Pos& pen, FT_Pos limit,
             std::vector<PlacedGlyph>& glyphs);

 private:
  hb_buffer_t* m_buffer;
};

}  // namespace glyphary
