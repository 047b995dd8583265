#pragma once
// Window `main`, the only window. Settings not named here keep the framework's defaults.
#include <string_view>

namespace glyphary {

struct MainWindowConfig {
  std::string_view label = "main";
  std::string_view page = "web/index.html";
  std::string_view title = "Glyphary";
  int width = 400;
  int height = 780;
  int min_width = 320;
  int min_height = 480;
  bool overlay_title_bar = true;  // the page draws its own bar and drag area
  bool title_hidden = true;
  int traffic_light_x = 14;
  int traffic_light_y = 17;
};

}  // namespace glyphary
