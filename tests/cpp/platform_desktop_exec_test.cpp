// A folder handler's command from its desktop entry: each field code gives what the desktop entry
// rules say, and a folder's path stays one argument whatever it holds.
#include <gtest/gtest.h>

#include "platform/linux/desktop_exec.h"

namespace glyphary {
namespace {

TEST(DesktopExec, FieldCodesGiveTheFolderAsOneArgument) {
  const std::string folder = "/tmp/字体 \"a\" $HOME 'b'%";
  const DesktopEntryCommand entry{.exec = "", .name = "Files", .icon = "folder", .entry_file = "/apps/files.desktop"};
  const struct {
    const char* exec;
    std::vector<std::string> argv;
  } cases[] = {
      {"files %U", {"files", folder}},
      {"files %u", {"files", folder}},
      {"files --new-window %F", {"files", "--new-window", folder}},
      {"files --select=%f", {"files", "--select=" + folder}},
      {"files %i %c %k 100%% %d %m %U", {"files", "--icon", "folder", "Files", "/apps/files.desktop", "100%", folder}},
      {"\"/opt/my files/bin\" --flag", {"/opt/my files/bin", "--flag", folder}},
      {"files", {"files", folder}},
  };
  for (const auto& c : cases) {
    DesktopEntryCommand with = entry;
    with.exec = c.exec;
    auto argv = folder_command(with, folder);
    ASSERT_TRUE(argv) << c.exec << ": " << argv.error();
    EXPECT_EQ(*argv, c.argv) << c.exec;
  }
  DesktopEntryCommand no_icon = entry;
  no_icon.exec = "files %i %U";
  no_icon.icon = "";
  EXPECT_EQ(folder_command(no_icon, folder), (std::vector<std::string>{"files", folder}));

  // Nothing to run, or quoting left open: refused, never the folder itself run as a command.
  for (const char* exec : {"", "  ", "files \"%U"}) {
    DesktopEntryCommand broken = entry;
    broken.exec = exec;
    EXPECT_FALSE(folder_command(broken, folder)) << exec;
  }
}

}  // namespace
}  // namespace glyphary
