#pragma once
// The page assets built into the executable, Brotli-compressed, under their keys ("/web/index.html").
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace glyphary {

struct EmbeddedAsset {
  std::string_view key;
  std::span<const unsigned char> compressed;
};

// The table the build generated.
std::span<const EmbeddedAsset> embedded_assets();

// The decompressed bytes of `key`, or nothing for an unknown key.
std::optional<std::string> load_asset(std::string_view key);

// The MIME type for an asset key or file name, by its extension ("text/html; charset=utf-8").
std::string asset_mime_type(std::string_view path);

// The window's icon as PNG files at 32, 128 and 256 px, smallest first.
std::span<const std::span<const unsigned char>> default_window_icons_png();

}  // namespace glyphary
