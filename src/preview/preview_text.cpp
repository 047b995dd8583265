/*
 * Decodes UTF-8 into a bounded run of code points and tells, by Unicode category, which of them
 * follow their predecessor's font.
 */
#include "preview/preview_text.h"

#include <hb.h>

#include "platform/utf8.h"
#include "preview/preview_constants.h"

namespace glyphary {

PreviewText PreviewText::of(const std::string& text) {
  PreviewText out;
  std::size_t i = 0;
  while (i < text.size() && out.chars.size() < kPreviewMaxChars) {
    char32_t c = next_code_point(text, i);
    if (c < 0x20 || c == 0x7F) c = U' ';
    out.chars += c;
  }
  // Bytes left over mean the limit ended the loop; a text of exactly kPreviewMaxChars leaves none
  // and is not cut.
  out.cut = i < text.size();
  return out;
}

bool attaches(char32_t c) {
  if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) return true;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    // Includes the zero-width joiner U+200D.
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
      return true;
    default:
      return false;
  }
}

}  // namespace glyphary
