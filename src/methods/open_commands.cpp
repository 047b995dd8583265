#include "methods/open_commands.h"

#include <glib.h>
#include <sys/stat.h>

#include "config/website_address.h"
#include "platform/file_manager.h"
#include "methods/launch_wait.h"

namespace glyphary {
namespace {

// A folder that did not open is told, so a missing file manager is no silent click.
Reply file_manager_answer(const std::expected<void, std::string>& shown) {
  if (!shown) return fail("打不开文件管理器：" + shown.error());
  return Json(true);
}

}  // namespace

Reply run_open(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdg-open"};
  argv.insert(argv.end(), args.begin(), args.end());
  // Left running at the deadline, never killed: on a desktop without an opener of its own,
  // xdg-open runs the browser it starts in the foreground, and that browser is the user's.
  auto status = run_inherited_command(argv, {kLaunchDeadline, AtDeadline::Leave});
  if (!status) return fail(status.error());
  return Json(true);
}

Reply copy_text(const std::string& text) {
  auto status = run_inherited_command({"xclip", "-selection", "clipboard"}, kLaunchOrKill, text);
  if (!status) return fail(status.error());
  return Json(true);
}

Reply open_address(const std::string& url) { return run_open({url.empty() ? website_address() : url}); }

Reply reveal_path(FileManager& files, const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return fail("文件不存在");
  if (files.show_item(path)) return Json(true);
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  g_autofree char* folder = g_path_get_dirname(trimmed.c_str());
  return file_manager_answer(files.open_folder(folder));
}

Reply open_folder(FileManager& files, const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail("文件夹不存在（可能是移动硬盘没插上）");
  return file_manager_answer(files.open_folder(path));
}

}  // namespace glyphary
