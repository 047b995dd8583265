// The theme the window starts in, read from the page's settings file before the page runs.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/stored_theme.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

TEST(StoredTheme, FollowsTheStoredChoiceAndFallsBackToTheSystem) {
  std::string pattern = (fs::temp_directory_path() / "glyphary-theme-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const std::string file = (dir / "client.json").string();
  struct Case {
    const char* name;
    std::string text;
    ThemeChoice expected;
  };
  const Case cases[] = {
      {"dark", R"({"theme":"dark","folders":[],"other":1})", ThemeChoice::Dark},
      {"light", R"({ "theme": "light" })", ThemeChoice::Light},
      {"byte-order mark", "\xEF\xBB\xBF{\"theme\":\"dark\"}", ThemeChoice::Dark},
      {"auto", R"({"theme":"auto"})", ThemeChoice::System},
      {"unknown word", R"({"theme":"Dark"})", ThemeChoice::System},
      {"wrong type", R"({"theme":2})", ThemeChoice::System},
      {"no theme", R"({"dock":false})", ThemeChoice::System},
      {"not an object", R"(["dark"])", ThemeChoice::System},
      {"broken", R"({"theme":"dark")", ThemeChoice::System},
      {"empty", "", ThemeChoice::System},
      {"over 1 MiB", R"({"theme":"dark","pad":")" + std::string(1 << 20, 'x') + "\"}", ThemeChoice::System},
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary) << c.text;
    EXPECT_EQ(stored_theme(file), c.expected) << c.name;
  }
  EXPECT_EQ(stored_theme((dir / "missing.json").string()), ThemeChoice::System);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace glyphary
