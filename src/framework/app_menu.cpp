#include "framework/app_menu.h"

#include "framework/gtk_menu_items.h"
#include "framework/gtk_shell.h"
#include "shell/menu_events.h"
#include "shell/menu_model.h"
#include "shell/window_events.h"

namespace glyphary {
namespace {

// Runs on: the main thread, when a predefined item is chosen. The standard actions on Linux:
// "hide" minimises (the window stays reachable from the task bar, as a hidden application stays in
// the Dock), the editing items act on the page's focused field, "close window" is a close request.
void run_predefined(GtkShell& shell, MenuItemKind kind) {
  GtkWindow* window = shell.main_window();
  WebKitWebView* view = shell.web_view();
  auto edit = [view](const char* command) {
    if (view) webkit_web_view_execute_editing_command(view, command);
  };
  switch (kind) {
    case MenuItemKind::About: {
      const std::string name(shell.context().product_name);
      const std::string version(shell.context().version);
      gtk_show_about_dialog(window, "program-name", name.c_str(), "version", version.c_str(), nullptr);
      break;
    }
    case MenuItemKind::Hide:
    case MenuItemKind::Minimize:
      if (window) gtk_window_iconify(window);
      break;
    case MenuItemKind::ShowAll:
      if (window) gtk_window_deiconify(window);
      break;
    case MenuItemKind::CloseWindow:
      if (window) gtk_window_close(window);
      break;
    case MenuItemKind::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case MenuItemKind::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case MenuItemKind::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case MenuItemKind::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case MenuItemKind::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case MenuItemKind::SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case MenuItemKind::HideOthers:  // other applications' windows are not ours to hide here
    case MenuItemKind::Plain:
    case MenuItemKind::Separator:
      break;
  }
}

}  // namespace

std::expected<void, std::string> build_app_menu(GtkShell& shell, MenuEvents& events) {
  GtkWindow* window = shell.main_window();
  if (!window) return std::unexpected(std::string("no window to install the application menu on"));
  GtkAccelGroup* accels = gtk_accel_group_new();
  GtkWidget* bar = gtk_menu_bar_new();
  auto predefined = [&shell](MenuItemKind kind) { run_predefined(shell, kind); };
  for (const SubmenuRow& submenu : app_menu_rows()) {
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), accels);
    for (const MenuItemRow& row : submenu.items)
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), make_menu_item(row, events, {}, predefined, accels));
    GtkWidget* top = gtk_menu_item_new_with_label(std::string(submenu.text).c_str());
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  gtk_widget_show_all(bar);
  gtk_window_add_accel_group(window, accels);
  g_object_unref(accels);
  // The menu lives as long as the process; nothing keeps a handle to it.
  g_object_ref_sink(bar);
  return {};
}

std::expected<void, std::string> install_app_menu_handler(WindowHost& host, MenuEvents& events,
                                                          const BackgroundPlace& place) {
  events.set_app_handler([&host, &place](const std::string& id) { on_app_menu_event(host, id, place); });
  return {};
}

}  // namespace glyphary
