// Which GTK theme names count as dark, as the web view counts them for "prefers-color-scheme".
#include <gtest/gtest.h>

#include "framework/system_theme.h"

namespace glyphary {
namespace {

TEST(SystemTheme, DarkThemeNamesEndInADarkVariant) {
  struct Case {
    const char* name;
    bool dark;
  };
  const Case cases[] = {
      {"Adwaita:dark", true}, {"Adwaita-dark", true}, {"Arc-Dark", true}, {"Yaru-DARK", true},
      {"Adwaita", false},     {"dark", false},        {"Darkly", false},  {"Adwaita-darker", false},
      {"Adwaita:dark ", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names_dark_theme(c.name), c.dark) << c.name;
  EXPECT_FALSE(names_dark_theme(nullptr));
}

}  // namespace
}  // namespace glyphary
