#pragma once
// Helpers of the preview tests: the fixture fonts, preview queries, and decoded images.
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace glyphary::test {

// Debian's fontTools lives with the system interpreter, which a user-level python3 may shadow.
inline std::string fonttools_python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Runs a fixture script of tests/fixtures into `out`; true on success.
inline bool make_fixtures(const std::string& script, const std::string& out) {
  const std::string command = fonttools_python() + " " GLYPHARY_SOURCE_DIR "/tests/fixtures/" + script + " " + out + " >/dev/null";
  return std::system(command.c_str()) == 0;
}

// A query as the page's URLSearchParams writes it.
inline std::string preview_query(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out;
  for (const auto& [name, value] : params) {
    if (!out.empty()) out += '&';
    out += name + '=';
    for (unsigned char c : value) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '*') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        static const char hex[] = "0123456789ABCDEF";
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
  }
  return out;
}

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> alpha;  // the coverage, row by row
  bool grey_zero = true;            // every pixel's grey is 0

  bool operator==(const DecodedImage&) const = default;
  long ink() const {
    long sum = 0;
    for (auto a : alpha) sum += a;
    return sum;
  }
  long ink_in_columns(int from, int to) const {
    long sum = 0;
    for (int y = 0; y < height; ++y)
      for (int x = std::max(0, from); x < std::min(width, to); ++x) sum += alpha[std::size_t(y) * width + x];
    return sum;
  }
  // The lowest row holding any ink; -1 for a blank image.
  int lowest_inked_row() const {
    for (int y = height - 1; y >= 0; --y)
      for (int x = 0; x < width; ++x)
        if (alpha[std::size_t(y) * width + x]) return y;
    return -1;
  }
};

// The PNG decoded as grey + alpha; width 0 when it is not a PNG.
inline DecodedImage decode_png(const std::string& png) {
  DecodedImage out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return out;
  image.format = PNG_FORMAT_GA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i < pixels.size(); i += 2) {
    out.grey_zero = out.grey_zero && (pixels[i] == 0 || pixels[i + 1] == 0);
    out.alpha.push_back(pixels[i + 1]);
  }
  return out;
}

}  // namespace glyphary::test
