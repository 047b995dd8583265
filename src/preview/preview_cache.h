#pragma once
// Drawn preview images (PNG files) by query, bounded in bytes, so scrolling past any number of
// fonts holds no more than the bound.
#include <cstddef>
#include <string>

#include "preview/bounded_cache.h"

namespace glyphary {

inline std::size_t png_bytes(const std::string& png) { return png.size(); }

using PreviewCache = BoundedCache<std::string, png_bytes>;

}  // namespace glyphary
