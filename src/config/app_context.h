#pragma once
// The application context: everything the framework needs to open window `main` and serve its page.
#include <span>
#include <string_view>

#include "config/asset_table.h"
#include "config/window_config.h"

namespace glyphary {

struct AppContext {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view package_name;
  std::string_view package_description;
  MainWindowConfig main_window;
  std::span<const std::span<const unsigned char>> window_icons_png;  // 32, 128, 256 px
  std::span<const EmbeddedAsset> assets;
  std::span<const std::string_view> page_permissions;
};

// Reads nothing from disk or the environment; cannot fail.
AppContext build_app_context();

}  // namespace glyphary
