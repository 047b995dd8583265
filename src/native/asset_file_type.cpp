/*
 * Looks up the text after the last dot, lowercased, in a fixed table; whatever is not listed
 * counts as plain bytes.
 */
#include "native/asset_file_type.h"

#include <array>
#include <utility>

namespace glyphary {

std::string asset_file_type(std::string_view path) {
  // The size must equal the number of entries: a spare empty pair would match a name ending in a
  // dot.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"ttc", "font/collection"},
      {"otc", "font/collection"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"dfont", "application/x-dfont"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"svg", "image/svg+xml"},
      {"webp", "image/webp"},
      {"json", "application/json"},
      {"txt", "text/plain; charset=utf-8"},
      {"pdf", "application/pdf"},
  }};
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/font" has no extension, while
  // "/a.b/X.TTF" gives "TTF", then "ttf".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string extension(path.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [known, type] : kTypes)
    if (extension == known) return std::string(type);
  return "application/octet-stream";
}

}  // namespace glyphary
