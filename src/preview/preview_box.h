#pragma once
// The box a preview fills, in device pixels: height round(s * 1.3 * r) (line height 1.3), the
// baseline round(1.03 * s * r) from the top, the same for every face so rows line up.
namespace glyphary {

struct PreviewBox {
  int height = 0;
  int baseline = 0;

  static PreviewBox of(int size, double ratio);
};

}  // namespace glyphary
