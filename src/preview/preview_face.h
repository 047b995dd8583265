#pragma once
// One face as the page names it: HarfBuzz shapes with the face's own tables (its cmap and
// substitutions), FreeType draws the glyphs it chooses.
#include <hb.h>

#include <expected>
#include <memory>
#include <string>

#include "preview/font_file.h"
#include "preview/outline_face.h"

namespace glyphary {

struct PreviewFace {
  std::string key;
  std::shared_ptr<FontFile> file;  // outlives the HarfBuzz font, which reads from it
  std::shared_ptr<OutlineFace> outlines;
  hb_font_t* hb = nullptr;
  FT_F26Dot6 char_size = 0;

  PreviewFace() = default;
  ~PreviewFace();
  PreviewFace(const PreviewFace&) = delete;
  PreviewFace& operator=(const PreviewFace&) = delete;

  // Whether the face maps `c` to a glyph.
  bool has(char32_t c) const;
  // Both the outlines and the shaping at `pixels` device pixels an em.
  std::expected<void, std::string> set_size(double pixels);
};

}  // namespace glyphary
