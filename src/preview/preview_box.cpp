/*
 * Sizes a preview line: 20 pixels at ratio 2 gives height 52 and baseline 41.
 */
#include "preview/preview_box.h"

#include <cmath>

#include "preview/preview_constants.h"

namespace glyphary {

PreviewBox PreviewBox::of(int size, double ratio) {
  return PreviewBox{static_cast<int>(std::lround(size * kPreviewLineHeight * ratio)), static_cast<int>(std::lround(1.03 * size * ratio))};
}

}  // namespace glyphary
