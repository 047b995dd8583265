#pragma once
// GTK menu items made from their descriptions; plain items send their id to the menu events.
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "shell/menu_events.h"
#include "shell/menu_model.h"

namespace glyphary {

// Runs a predefined item's standard action.
using PredefinedAction = std::function<void(MenuItemKind)>;

// Main thread. `own` is the menu's own handler (may be empty); `accels` takes the accelerators of
// plain items and may be null. The item's accelerator works even though the menu is never shown.
GtkWidget* make_menu_item(const MenuItemRow& row, const MenuEvents& events, MenuEvents::Handler own,
                          PredefinedAction predefined, GtkAccelGroup* accels);

}  // namespace glyphary
