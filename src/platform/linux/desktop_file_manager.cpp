#include "platform/linux/desktop_file_manager.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/desktop_exec.h"
#include "platform/linux/session_bus.h"

namespace glyphary {
namespace {

// Connecting and the answer together. A file manager the bus starts on demand usually answers
// well within it; past it the folder opens with the folder handler instead.
constexpr std::chrono::milliseconds kShowItemsDeadline{2000};

template <typename T>
struct GObjectUnref {
  void operator()(T* object) const { if (object) g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

// A browser claims folders on some desktops; it must never be what opens one.
bool is_web_browser(GAppInfo* app) {
  const char* categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(app));
  if (categories) {
    g_auto(GStrv) names = g_strsplit(categories, ";", -1);
    for (char** name = names; *name; ++name)
      if (g_strcmp0(*name, "WebBrowser") == 0) return true;
  }
  const char* const* types = g_app_info_get_supported_types(app);
  for (; types && *types; ++types)
    if (g_strcmp0(*types, "x-scheme-handler/http") == 0 || g_strcmp0(*types, "x-scheme-handler/https") == 0)
      return true;
  return false;
}

// A handler this program can start itself: a desktop entry with a command of its own that needs
// no terminal, and no web browser.
bool usable_handler(GAppInfo* app) {
  if (!G_IS_DESKTOP_APP_INFO(app)) return false;
  const char* exec = g_app_info_get_commandline(app);
  if (!exec || !*exec) return false;
  if (g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(app), "Terminal")) return false;
  return !is_web_browser(app);
}

// The desktop's chosen handler for folders, else the first usable one.
GObjectPtr<GAppInfo> folder_handler() {
  GObjectPtr<GAppInfo> chosen(g_app_info_get_default_for_type("inode/directory", FALSE));
  if (chosen && usable_handler(chosen.get())) return chosen;
  GList* all = g_app_info_get_all_for_type("inode/directory");
  GObjectPtr<GAppInfo> found;
  for (GList* item = all; item; item = item->next) {
    auto* app = G_APP_INFO(item->data);
    if (!found && usable_handler(app)) found.reset(G_APP_INFO(g_object_ref(app)));
  }
  g_list_free_full(all, g_object_unref);
  return found;
}

std::string text(const char* value) { return value ? value : ""; }

std::string entry_string(GDesktopAppInfo* app, const char* key) {
  g_autofree char* value = g_desktop_app_info_get_string(app, key);
  return text(value);
}

}  // namespace

bool DesktopFileManager::show_item(const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree char* uri = g_file_get_uri(file);
  const char* uris[] = {uri, nullptr};
  g_autoptr(GVariant) reply = call_session_bus(
      {"org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
       g_variant_new("(^ass)", uris, ""), nullptr},
      kShowItemsDeadline);
  return reply != nullptr;
}

std::expected<void, std::string> DesktopFileManager::open_folder(const std::string& folder) {
  GObjectPtr<GAppInfo> handler = folder_handler();
  if (!handler) return std::unexpected(kNoFolderHandlerText);
  auto* entry = G_DESKTOP_APP_INFO(handler.get());
  auto command = folder_command({.exec = text(g_app_info_get_commandline(handler.get())),
                                 .name = text(g_app_info_get_name(handler.get())),
                                 .icon = entry_string(entry, "Icon"),
                                 .entry_file = text(g_desktop_app_info_get_filename(entry))},
                                folder);
  if (!command) return std::unexpected(command.error());
  std::vector<char*> argv;
  for (std::string& arg : *command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string work_dir = entry_string(entry, "Path");
  // Not waited for: a file manager runs on; GLib's double fork leaves no child to reap.
  g_autoptr(GError) error = nullptr;
  if (!g_spawn_async(work_dir.empty() ? nullptr : work_dir.c_str(), argv.data(), nullptr, G_SPAWN_SEARCH_PATH,
                     nullptr, nullptr, nullptr, &error))
    return std::unexpected(std::string(error->message));
  return {};
}

}  // namespace glyphary
