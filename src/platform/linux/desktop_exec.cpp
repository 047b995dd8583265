#include "platform/linux/desktop_exec.h"

#include <gio/gio.h>

namespace glyphary {
namespace {

// The value as one word of the shell-like Exec syntax, whatever quotes or spaces it holds.
std::string word(const std::string& value) {
  g_autofree char* quoted = g_shell_quote(value.c_str());
  return quoted;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> folder_command(const DesktopEntryCommand& entry,
                                                                    const std::string& folder) {
  if (entry.exec.find_first_not_of(" \t") == std::string::npos) return std::unexpected("Exec 为空");
  g_autoptr(GFile) file = g_file_new_for_path(folder.c_str());
  g_autofree char* path = g_file_get_path(file);

  // Codes are replaced by quoted words first and the line is split after, as GIO does.
  std::string line;
  bool gave_folder = false;
  const std::string& exec = entry.exec;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] != '%' || i + 1 == exec.size()) {
      line += exec[i];
      continue;
    }
    switch (exec[++i]) {
      case 'f':
      case 'F':
      case 'u':  // a local folder goes as its path even where a URI is taken, as GIO gives it
      case 'U':
        line += word(path);
        gave_folder = true;
        break;
      case 'i':
        if (!entry.icon.empty()) line += "--icon " + word(entry.icon);
        break;
      case 'c':
        line += word(entry.name);
        break;
      case 'k':
        line += word(entry.entry_file);
        break;
      case '%':
        line += '%';
        break;
      default:  // %d %D %n %N %v %m are deprecated; unknown codes give nothing either
        break;
    }
  }
  if (!gave_folder) line += " " + word(path);

  int argc = 0;
  g_auto(GStrv) argv = nullptr;
  g_autoptr(GError) error = nullptr;
  if (!g_shell_parse_argv(line.c_str(), &argc, &argv, &error)) return std::unexpected(std::string(error->message));
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace glyphary
