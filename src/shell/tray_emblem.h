#pragma once
// The tray icon's image: a 36 x 36 black silhouette on transparency, 8-bit RGBA PNG, embedded.
#include <span>

namespace glyphary {

std::span<const unsigned char> tray_emblem_png();

}  // namespace glyphary
