#pragma once
// The content type the asset protocol gives a local file, by its extension in any letter case.
#include <string>
#include <string_view>

namespace glyphary {

std::string asset_file_type(std::string_view path);

}  // namespace glyphary
