#include <png.h>

#include "preview/coverage_image.h"

namespace glyphary {

std::string encode_coverage_png(const CoverageImage& image) {
  std::vector<std::uint8_t> grey_alpha(std::size_t(image.width) * image.height * 2, 0);
  for (std::size_t i = 0; i < image.coverage.size(); ++i) grey_alpha[2 * i + 1] = image.coverage[i];
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_GA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, grey_alpha.data(), 0, nullptr)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, grey_alpha.data(), 0, nullptr)) {
    png_image_free(&png);
    return {};
  }
  out.resize(size);
  return out;
}

}  // namespace glyphary
