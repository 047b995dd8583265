#pragma once
// An 8-bit coverage image (one byte per pixel, 255 = fully covered), and its PNG form: grey 0 with
// the coverage as alpha (colour type 4), which the page uses as a mask over its text colour.
#include <cstdint>
#include <string>
#include <vector>

namespace glyphary {

struct CoverageImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;  // rows top to bottom, `width` bytes each
};

// The PNG file of `image`; empty only when libpng fails.
std::string encode_coverage_png(const CoverageImage& image);

}  // namespace glyphary
