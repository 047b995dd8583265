#include "methods/open_commands.h"

#include <sys/stat.h>

#include "platform/inherited_command.h"
#include "methods/website_address.h"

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
  return run_open({as_operand(containing_folder(path))});
}

Reply open_folder(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail("文件夹不存在（可能是移动硬盘没插上）");
  return run_open({as_operand(path)});
}

}  // namespace glyphary
