#pragma once
#include <string>

namespace glyphary {

// The product website: GLYPHARY_WEBSITE_URL when set and not empty, else the build's default.
std::string website_address();

}  // namespace glyphary
