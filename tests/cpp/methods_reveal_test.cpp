// Showing a file and opening a folder: the file manager shows the entry when it can, else the
// folder that holds it opens; nothing is asked of the desktop for a path that is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_native_context.h"
#include "framework/headless_shell.h"
#include "method_rows.h"
#include "methods/inline_methods.h"
#include "native/runtime.h"
#include "temp_folder.h"

namespace glyphary {
namespace {

struct Case {
  const char* title;
  const char* m;
  std::string path;
  bool shows;                              // a file manager that shows entries answers
  std::expected<void, std::string> opens;  // what opening a folder answers
  Reply answer;
  std::vector<std::string> asked_to_show, asked_to_open;
};

TEST(Reveal, ShowsTheEntryElseOpensItsFolderAndTellsWhenNeitherWorks) {
  test::TempFolder temp;
  const std::string dir = temp / "字体 folder";
  const std::string font = dir + "/a.ttf";
  std::filesystem::create_directory(dir);
  std::ofstream(font) << "x";
  std::filesystem::create_symlink(dir + "/gone", dir + "/broken");
  const std::unexpected<std::string> no_handler("没有程序");

  const Case cases[] = {
      {"shown by the file manager", "reveal", font, true, {}, Json(true), {font}, {}},
      {"no file manager answers: its folder opens", "reveal", font, false, {}, Json(true), {font}, {dir}},
      {"a folder with slashes after it: the folder above", "reveal", dir + "//", false, {}, Json(true), {dir + "//"}, {temp.path()}},
      {"nothing opens: told", "reveal", font, false, no_handler, fail("打不开文件管理器：没有程序"), {font}, {dir}},
      {"a link to nothing", "reveal", dir + "/broken", true, {}, fail("文件不存在"), {}, {}},
      {"no path", "reveal", "", true, {}, fail("文件不存在"), {}, {}},
      {"a folder opens", "openDir", dir, true, {}, Json(true), {}, {dir}},
      {"a folder that does not open: told", "openDir", dir, true, no_handler, fail("打不开文件管理器：没有程序"), {}, {dir}},
      {"a file is no folder", "openDir", font, true, {}, fail("文件夹不存在（可能是移动硬盘没插上）"), {}, {}},
      {"a missing folder", "openDir", dir + "/nope", true, {}, fail("文件夹不存在（可能是移动硬盘没插上）"), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Runtime runtime(1);
    HeadlessShell shell([](const Json&) {}, [](int) {});
    FakeNativeContext fakes(runtime, shell);
    fakes.file_manager.answer(c.shows, c.opens);
    EXPECT_EQ(run_row(inline_methods(fakes.context), c.m, Json{{"path", c.path}}), c.answer);
    EXPECT_EQ(fakes.file_manager.show_requests(), c.asked_to_show);
    EXPECT_EQ(fakes.file_manager.open_requests(), c.asked_to_open);
  }
}

}  // namespace
}  // namespace glyphary
