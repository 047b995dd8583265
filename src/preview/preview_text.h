#pragma once
// The text of a preview as the renderer lays it out: code points, cut to the preview's length, and
// which of them stay in the font of the character before them.
#include <string>

namespace glyphary {

struct PreviewText {
  std::u32string chars;  // control characters as spaces, as the page's single line shows them
  bool cut = false;      // the text went on past kPreviewMaxChars: a line shows it goes on

  // The UTF-8 text (already checked valid) as code points, cut to kPreviewMaxChars.
  static PreviewText of(const std::string& text);
};

// Marks, joiners and variation selectors stay in the font of the character they follow.
bool attaches(char32_t c);

}  // namespace glyphary
