#pragma once
// One preview image asked for by the page: `preview?f=&p=&t=&s=&r=[&n=][&w=]` (URLSearchParams form).
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "preview/preview_constants.h"

namespace glyphary {

struct PreviewRequest {
  std::string file;  // f: the font file's absolute path
  std::string ps;    // p: the face's PostScript name, as the font core names it
  std::string text;  // t: what to draw, cut to one code point more than kPreviewMaxChars
  int size = 0;      // s: CSS pixels, 6..256
  double ratio = 1;  // r: device pixels per CSS pixel, 1..4
  std::optional<std::string> fallback_text;  // n: drawn in sans-serif when the face cannot be
  int width = 0;     // w: device pixels the line has, 1..4096; 0 (or absent): no limit

  // What a face that cannot be drawn shows instead.
  const std::string& failed_text() const { return fallback_text ? *fallback_text : text; }
};

// The request in a query string (without the "?"); 400 for a missing or bad parameter. Sizes
// and ratios (and widths) out of range are clamped, not refused; texts are cut to one code point
// more than kPreviewMaxChars, which tells the renderer that they go on.
std::expected<PreviewRequest, int> parse_preview_query(std::string_view query);

}  // namespace glyphary
