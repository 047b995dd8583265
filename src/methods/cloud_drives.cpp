/*
 * Finds download folders by probing the disk and launches a client through gtk-launch. For Quark
 * the folder set in the client's own preferences wins, and a list of usual places is tried only
 * when that yields nothing. Nothing is cached, so each call sees the disk as it is then.
 */
#include "methods/cloud_drives.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "methods/launch_wait.h"
#include "platform/folders.h"
#include "platform/utf8.h"

namespace glyphary {
namespace {

// stat follows links, so a link whose target is gone counts as missing.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The download folder named in Quark's own preferences, when it names an existing folder.
std::string quark_preferred_dir(const std::string& support) {
  std::ifstream in(join_path(support, "quark-cloud-drive/preference.json"), std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, malformed text gives a discarded value, which the object test below turns
  // away. Each deeper level is type-checked too, since another program writes this file.
  Json preference = Json::parse(text.str(), nullptr, false);
  if (!preference.is_object()) return {};
  auto setting = preference.find("global:setting");
  if (setting == preference.end() || !setting->is_object()) return {};
  auto position = setting->find("downloadPosition");
  if (position == setting->end() || !position->is_object()) return {};
  auto where = position->find("where");
  if (where == position->end() || !where->is_string()) return {};
  std::string dir = where->get<std::string>();
  // A folder since deleted or unmounted gives "", which sends the caller on to its usual places.
  return !dir.empty() && is_dir(dir) ? dir : std::string();
}

}  // namespace

bool app_installed(const std::string& bundle) {
  return exists(join_path("/Applications", bundle)) || exists(join_path(join_path(home_dir(), "Applications"), bundle));
}

std::string first_existing_dir(const std::vector<std::string>& candidates) {
  // File names are raw bytes and may not be UTF-8, which JSON text requires.
  for (const auto& candidate : candidates)
    if (is_dir(candidate)) return lossy_utf8(candidate);
  return {};
}

Json cloud_dirs() {
  const std::string home = home_dir();
  const std::string support = support_dir();
  // Order matters: the client's own folders come before plain Downloads, which would otherwise
  // hide them. The folder is looked up even when the client is not installed.
  Json baidu{
      {"kind", "baidu"},
      {"name", "百度网盘"},
      {"installed", app_installed("BaiduNetdisk.app")},
      {"dir", first_existing_dir({join_path(home, "Downloads/BaiduNetdisk"), join_path(home, "Downloads/BaiduNetdiskDownload"),
                                  join_path(home, "BaiduNetdiskDownload"), join_path(home, "Downloads")})},
  };
  const bool quark_installed = app_installed("Quark.app") || is_dir(join_path(support, "quark-cloud-drive"));
  std::string quark_dir = quark_preferred_dir(support);
  if (quark_dir.empty()) quark_dir = first_existing_dir({join_path(home, "Downloads/夸克网盘"), join_path(home, "Downloads")});
  Json quark{{"kind", "quark"}, {"name", "夸克网盘"}, {"installed", quark_installed}, {"dir", quark_dir}};
  return Json::array({std::move(baidu), std::move(quark)});
}

Reply open_cloud(const std::string& kind) {
  const char* id = kind == "baidu" ? "com.baidu.netdisk" : "com.quark.desktop";
  // An empty status means the command gave no exit code to judge; a nonzero one means gtk-launch
  // itself failed. Both get the same answer.
  auto status = run_inherited_command({"gtk-launch", id}, kLaunchOrKill);
  if (!status || *status != 0) return fail("没有找到网盘客户端，请先安装");
  return Json(true);
}

}  // namespace glyphary
