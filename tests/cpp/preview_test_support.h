#pragma once
// Helpers of the preview tests: the fixture fonts, preview queries, and decoded images.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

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

// A hostile copy of the single-face font `font`: `faces` directories (a collection when more than
// one) whose tables `tags` each reach from where they start (after the font's data, for a table it
// lacks) to the end of a file `size` bytes long. The file is sparse: ftruncate, no disk used.
inline bool write_stretched_font(const std::string& path, const std::string& font, const std::vector<std::string>& tags,
                                 std::uint64_t size, unsigned faces = 1) {
  auto u16 = [&](std::size_t o) { return unsigned(std::uint8_t(font[o])) << 8 | std::uint8_t(font[o + 1]); };
  auto u32 = [&](std::size_t o) { return std::uint32_t(u16(o)) << 16 | u16(o + 2); };
  auto put32 = [](std::string& out, std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[o + i] = char(v >> (24 - 8 * i));
  };
  struct Record {
    std::string tag;
    std::uint32_t offset, length;
  };
  std::vector<Record> records;
  const unsigned count = u16(4);
  for (unsigned i = 0; i < count; ++i) records.push_back({font.substr(12 + 16 * i, 4), u32(12 + 16 * i + 8), u32(12 + 16 * i + 12)});
  for (const std::string& tag : tags)
    if (std::none_of(records.begin(), records.end(), [&](const Record& r) { return r.tag == tag; })) records.push_back({tag, 0, 0});
  std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.tag < b.tag; });
  const std::size_t head = faces > 1 ? 12 + 4 * faces : 0;
  const std::size_t directory = 12 + 16 * records.size();
  const std::size_t data = 12 + 16 * count;
  const std::int64_t shift = std::int64_t(head + faces * directory) - std::int64_t(data);
  const std::uint32_t end = std::uint32_t((head + faces * directory + font.size() - data + 3) / 4 * 4);
  std::string out(head + faces * directory, '\0');
  if (faces > 1) {
    out.replace(0, 4, "ttcf");
    put32(out, 4, 0x00010000);
    put32(out, 8, faces);
  }
  for (unsigned f = 0; f < faces; ++f) {
    const std::size_t d = head + f * directory;
    if (faces > 1) put32(out, 12 + 4 * f, std::uint32_t(d));
    out.replace(d, 4, font.substr(0, 4));
    out[d + 4] = char(records.size() >> 8);
    out[d + 5] = char(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Record& r = records[i];
      const bool stretched = std::find(tags.begin(), tags.end(), r.tag) != tags.end();
      const std::uint32_t offset = r.length ? std::uint32_t(r.offset + shift) : end;
      out.replace(d + 12 + 16 * i, 4, r.tag);
      put32(out, d + 12 + 16 * i + 8, offset);
      put32(out, d + 12 + 16 * i + 12, stretched ? std::uint32_t(size - offset) : r.length);
    }
  }
  out += font.substr(data);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size() && std::fflush(file) == 0 &&
                       ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
  return std::fclose(file) == 0 && written;
}

}  // namespace glyphary::test
