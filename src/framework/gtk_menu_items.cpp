/*
 * Builds one GTK menu item from its row: a separator, a predefined action, or a plain item that
 * delivers its id to the menu events. Callbacks are stored on the heap and owned by the signal
 * connection. For plain items, an accelerator is rewritten into GTK's syntax, parsed and added to
 * the group.
 */
#include "framework/gtk_menu_items.h"

#include <utility>

namespace glyphary {
namespace {

template <class F>
void connect_owned(gpointer instance, const char* signal, F callback) {
  // Freed by the connection's destroy notify when the handler is disconnected or the item is
  // finalised.
  auto* owned = new std::function<void()>(std::move(callback));
  g_signal_connect_data(
      instance, signal, G_CALLBACK(+[](GtkMenuItem*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
      owned, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
}

// "CmdOrCtrl+Q" in GTK's own accelerator syntax: "<Control>q".
std::string gtk_accelerator_text(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    std::size_t plus = text.find('+', start);
    std::string_view token = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (plus == std::string_view::npos) {
      std::string key(token);
      if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') key[0] = char(key[0] - 'A' + 'a');
      return out + key;
    }
    // "CmdOrCtrl+Shift+Q" adds "<Control>" and "<Shift>" on two passes, then returns with "q" on
    // the third. A modifier not listed here adds nothing.
    if (token == "CmdOrCtrl" || token == "CommandOrControl" || token == "Ctrl" || token == "Control") out += "<Control>";
    else if (token == "Shift") out += "<Shift>";
    else if (token == "Alt") out += "<Alt>";
    else if (token == "Super") out += "<Super>";
    start = plus + 1;
  }
}

}  // namespace

GtkWidget* make_menu_item(const MenuItemRow& row, const MenuEvents& events, MenuEvents::Handler own,
                          PredefinedAction predefined, GtkAccelGroup* accels) {
  if (row.kind == MenuItemKind::Separator) return gtk_separator_menu_item_new();
  GtkWidget* item = gtk_menu_item_new_with_label(std::string(row.text).c_str());
  if (row.kind != MenuItemKind::Plain) {
    connect_owned(item, "activate", [kind = row.kind, predefined] {
      if (predefined) predefined(kind);
    });
    return item;
  }
  // `events` is captured by reference and must outlive the item, while the id is copied so the row
  // need not.
  connect_owned(item, "activate", [&events, id = std::string(row.id), own = std::move(own)] { events.deliver(id, own); });
  if (accels && !row.accelerator.empty()) {
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(gtk_accelerator_text(row.accelerator).c_str(), &key, &mods);
    // GTK sets the key to 0 when it cannot parse the text; the item then still works, without a
    // shortcut.
    if (key != 0) {
      gtk_widget_add_accelerator(item, "activate", accels, key, mods, GTK_ACCEL_VISIBLE);
      // GTK lets only mapped items answer their accelerator; this menu is never shown.
      g_signal_connect(item, "can-activate-accel", G_CALLBACK(+[](GtkWidget*, guint, gpointer) -> gboolean { return TRUE; }),
                       nullptr);
    }
  }
  return item;
}

}  // namespace glyphary
