/*
 * Points the desktop's file manager at an entry, or opens a folder in it. Showing an entry first
 * goes over the session bus; when that fails for whatever reason, control passes to opening the
 * containing folder instead. Opening a folder picks an installed handler that is not a web browser
 * and launches it with the folder's URI. GLib objects and errors sit in owning pointers, so every
 * early return releases them.
 */
#include "platform/file_manager.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

#include "platform/session_bus_address.h"

namespace glyphary {
namespace {

constexpr const char* kNoFolderHandler = "xdg-open 没有找到能打开文件夹的程序。";
// The file manager is started on demand by the bus when it is not running yet: give it time.
constexpr int kShowItemsTimeoutMs = 10000;

template <typename T>
struct GObjectUnref {
  // g_object_unref rejects null with a critical warning, hence the test.
  void operator()(T* object) const { if (object) g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct ErrorFree {
  void operator()(GError* error) const { if (error) g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// True when the file manager on the bus showed the entry; false when nothing there offers to.
bool show_items_on_bus(const std::string& path) {
  const std::string address = session_bus_address();
  if (address.empty()) return false;
  GError* raw = nullptr;
  // A connection of this call's own, not GLib's shared one; `bus` drops it on return.
  GObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw));
  // The error is owned before the first early return, so a failed connection does not leak it.
  ErrorPtr connect_error(raw);
  if (!bus) return false;
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  g_autofree char* uri = g_file_get_uri(file.get());
  const char* uris[] = {uri, nullptr};
  // GLib wants the error pointer null on entry to each call that may set it.
  raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs,
      nullptr, &raw);
  ErrorPtr call_error(raw);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

// A browser claims folders on some desktops; it must never be what opens one.
bool is_web_browser(GAppInfo* app) {
  if (!G_IS_DESKTOP_APP_INFO(app)) return false;
  const char* categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(app));
  if (categories) {
    // Compared entry by entry, so a longer category that merely contains the word does not count.
    g_auto(GStrv) names = g_strsplit(categories, ";", -1);
    for (char** name = names; *name; ++name)
      if (g_strcmp0(*name, "WebBrowser") == 0) return true;
  }
  // Catches a browser whose categories do not say so: handling http or https links is enough.
  const char* const* types = g_app_info_get_supported_types(app);
  for (; types && *types; ++types)
    if (g_strcmp0(*types, "x-scheme-handler/http") == 0 || g_strcmp0(*types, "x-scheme-handler/https") == 0)
      return true;
  return false;
}

// The desktop's chosen handler for folders, else the first one that is not a web browser.
GObjectPtr<GAppInfo> folder_handler() {
  GObjectPtr<GAppInfo> chosen(g_app_info_get_default_for_type("inode/directory", FALSE));
  if (chosen && !is_web_browser(chosen.get())) return chosen;
  GList* all = g_app_info_get_all_for_type("inode/directory");
  GObjectPtr<GAppInfo> found;
  for (GList* item = all; item; item = item->next) {
    auto* app = G_APP_INFO(item->data);
    // The list's own references are dropped below, so the chosen handler needs one more to outlive
    // it.
    if (!found && !is_web_browser(app)) found.reset(G_APP_INFO(g_object_ref(app)));
  }
  g_list_free_full(all, g_object_unref);
  return found;
}

}  // namespace

std::expected<void, std::string> open_folder_in_file_manager(const std::string& folder) {
  GObjectPtr<GAppInfo> handler = folder_handler();
  if (!handler) return std::unexpected(kNoFolderHandler);
  GObjectPtr<GFile> file(g_file_new_for_path(folder.c_str()));
  g_autofree char* uri = g_file_get_uri(file.get());
  // A one-element list on the stack; it borrows `uri`, which must live until the launch call
  // returns.
  GList uris{uri, nullptr, nullptr};
  GError* raw = nullptr;
  const bool launched = g_app_info_launch_uris(handler.get(), &uris, nullptr, &raw);
  ErrorPtr error(raw);
  if (!launched) return std::unexpected(error ? std::string(error->message) : std::string(kNoFolderHandler));
  return {};
}

// Only the fallback can report an error; the bus attempt's failure is dropped.
std::expected<void, std::string> show_in_file_manager(const std::string& path) {
  if (show_items_on_bus(path)) return {};
  // With its slash kept, "/home/a/" would give "/home/a", the entry itself; trimmed, it gives
  // "/home", the folder that holds it. A lone "/" is kept and opens as itself.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  g_autofree char* folder = g_path_get_dirname(trimmed.c_str());
  return open_folder_in_file_manager(folder);
}

}  // namespace glyphary
