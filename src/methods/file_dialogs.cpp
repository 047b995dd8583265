/*
 * Builds a DialogRequest from a method name and its arguments, then has the main thread show it.
 * The worker only posts the request and returns; the answer comes back through one callback, which
 * clears DIALOG_OPEN before calling `done`. The flag is set before posting, so it also covers the
 * wait for the main thread.
 */
#include "methods/file_dialogs.h"

#include <sys/stat.h>

#include "native/args.h"
#include "native/flags.h"
#include "native/shell.h"

namespace glyphary {
namespace {

// What the page opens files of each type for; the label names it, with the patterns.
struct TypeLabel {
  const char* type;
  const char* label;
};
constexpr TypeLabel kTypeLabels[] = {
    {"txt", "字体名单"},
    {"json", "Glyphary 资料库"},
};

// A lone "txt" gives "字体名单（*.txt）"; "txt" with "json" gives "文件（*.txt、*.json）", as only a single
// known type has its own label.
std::string filter_label(const std::vector<std::string>& types) {
  std::string patterns;
  for (const auto& type : types) patterns += (patterns.empty() ? "*." : "、*.") + type;
  const char* label = "文件";
  if (types.size() == 1) {
    for (const auto& known : kTypeLabels)
      if (types.front() == known.type) label = known.label;
  }
  return std::string(label) + "（" + patterns + "）";
}

}  // namespace

DialogRequest dialog_request(const std::string& m, const Json& a) {
  DialogRequest request;
  request.title = string_arg(a, "title");
  if (m == "saveDialog") {
    request.kind = DialogRequest::Kind::Save;
    request.name = string_arg(a, "name");
  } else if (m == "pickFolders") {
    request.kind = DialogRequest::Kind::Folders;
    std::string dir = string_arg(a, "dir");
    struct stat st;
    // A path that is missing or not a folder is dropped silently, and the dialog still opens.
    if (!dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) request.dir = std::move(dir);
  } else {
    request.kind = DialogRequest::Kind::Open;
    request.types = string_list_arg(member_arg(a, "types"));
    if (!request.types.empty()) request.filter_name = filter_label(request.types);
  }
  return request;
}

void run_file_dialog(Shell& shell, const std::string& m, const Json& a, Done done) {
  DIALOG_OPEN.exchange(true);
  DialogRequest request = dialog_request(m, a);
  const Json cancelled = request.kind == DialogRequest::Kind::Folders ? Json::array() : Json();
  // Holds `done` by copy, because this function returns before the dialog answers.
  auto finish = [done](Json answer) {
    DIALOG_OPEN.exchange(false);
    done(std::move(answer));
  };
  bool posted = shell.post_to_main([&shell, request, finish] { shell.run_dialog(request, finish); });
  // A dialog that cannot be shown answers as if cancelled: the dialog methods never fail.
  if (!posted) finish(cancelled);
}

}  // namespace glyphary
