#include "methods/open_commands.h"

#include <sys/stat.h>

#include "config/website_address.h"
#include "platform/inherited_command.h"

namespace glyphary {
namespace {

// A relative path that starts with "-" would read as an option to the command.
std::string as_operand(const std::string& path) { return path.starts_with('-') ? "./" + path : path; }

// The folder that holds `path`, as written ("." for a bare name).
std::string containing_folder(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return trimmed.substr(0, slash);
}

// xdg-open says how it failed only through its exit status (1 bad arguments, 2 no such file,
// 3 no program to open it with, 4 the program failed).
std::string file_manager_failure(int status) {
  const std::string lead = "打不开文件管理器：";
  if (status == 3) return lead + "xdg-open 没有找到能打开文件夹的程序。";
  if (status < 0) return lead + "xdg-open 被中止了。";
  return lead + "xdg-open 出错（退出码 " + std::to_string(status) + "）。";
}

// Opening a folder is the whole point of "reveal" and "openDir": unlike an address, a folder that
// did not open is told, so a missing or failing file manager is no silent click.
Reply run_file_manager(const std::string& operand) {
  auto status = run_inherited_command({"xdg-open", operand});
  if (!status) return fail("打不开文件管理器：" + status.error());
  if (*status != 0) return fail(file_manager_failure(*status));
  return Json(true);
}

}  // namespace

Reply run_open(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdg-open"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto status = run_inherited_command(argv);
  if (!status) return fail(status.error());
  return Json(true);
}

Reply copy_text(const std::string& text) {
  auto status = run_inherited_command({"xclip", "-selection", "clipboard"}, text);
  if (!status) return fail(status.error());
  return Json(true);
}

Reply open_address(const std::string& url) { return run_open({url.empty() ? website_address() : url}); }

Reply reveal_path(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return fail("文件不存在");
  return run_file_manager(as_operand(containing_folder(path)));
}

Reply open_folder(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail("文件夹不存在（可能是移动硬盘没插上）");
  return run_file_manager(as_operand(path));
}

}  // namespace glyphary
