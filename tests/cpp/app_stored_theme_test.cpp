// The theme the window starts in, read from the page's settings file before the page runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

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
  // A link to the settings (a dotfiles folder) is read as the page reads it.
  fs::create_symlink(file, dir / "linked.json");
  std::ofstream(file, std::ios::binary) << R"({"theme":"dark"})";
  EXPECT_EQ(stored_theme((dir / "linked.json").string()), ThemeChoice::Dark);
  EXPECT_EQ(stored_theme(dir.string()), ThemeChoice::System) << "a folder";
  fs::remove_all(dir);
}

// A named pipe in the settings' place has no writer: opening it to read would wait for one, and the
// window would never come.
TEST(StoredTheme, NamedPipeStartsWithTheSystemThemeAtOnce) {
  std::string pattern = (fs::temp_directory_path() / "glyphary-theme-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const std::string fifo = (dir / "client.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto read = std::async(std::launch::async, [&] { return stored_theme(fifo); });
  const bool answered = read.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!answered) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // frees the reader stuck in open()
  EXPECT_TRUE(answered) << "stored_theme waited on the pipe";
  EXPECT_EQ(read.get(), ThemeChoice::System);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace glyphary
