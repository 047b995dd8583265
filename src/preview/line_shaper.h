#pragma once
// Shapes a preview line with HarfBuzz: the text split into runs of one face, one bidi level and
// one script, each shaped in its direction. One per drawing thread: it keeps its HarfBuzz buffer.
#include <hb.h>

#include <string>
#include <vector>

#include "preview/preview_face.h"
#include "preview/shaped_line.h"

namespace glyphary {

class LineShaper {
 public:
  LineShaper();
  ~LineShaper();
  LineShaper(const LineShaper&) = delete;
  LineShaper& operator=(const LineShaper&) = delete;

  // `text` with character i in `faces[i]`, in logical runs; shaping stops after the run that
  // passes `limit` (26.6 pixels), so a long text costs no more than the widest image.
  ShapedLine shape(const std::u32string& text, const std::vector<PreviewFace*>& faces, FT_Pos limit);

 private:
  void shape_run(const std::u32string& text, hb_script_t script, PreviewFace& face, ShapedLine::Run& run);

  hb_buffer_t* m_buffer;
};

}  // namespace glyphary
