#pragma once
// One preview image asked for by the page: `preview?f=&p=&t=&s=&r=[&n=]` (URLSearchParams form).
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace glyphary {

struct PreviewRequest {
  std::string file;  // f: the font file's absolute path
  std::string ps;    // p: the face's PostScript name, as the font core names it
  std::string text;  // t: what to draw, cut to kPreviewMaxChars code points
  int size = 0;      // s: CSS pixels, 6..256
  double ratio = 1;  // r: device pixels per CSS pixel, 1..4
  std::optional<std::string> fallback_text;  // n: drawn in sans-serif when the face cannot be

  // What a face that cannot be drawn shows instead.
  const std::string& failed_text() const { return fallback_text ? *fallback_text : text; }
};

inline constexpr std::size_t kPreviewMaxChars = 60;

// The request in a query string (without the "?"); 400 for a missing or bad parameter. Sizes
// and ratios out of range are clamped, not refused; texts are cut to kPreviewMaxChars.
std::expected<PreviewRequest, int> parse_preview_query(std::string_view query);

}  // namespace glyphary
