#pragma once
// The contents of the application menu and the tray menu, apart from any toolkit.
#include <string_view>
#include <vector>

namespace glyphary {

// Plain items reach the program's menu handlers by id; every other kind carries a standard action.
enum class MenuItemKind {
  Plain, Separator,
  About, Hide, HideOthers, ShowAll,
  Undo, Redo, Cut, Copy, Paste, SelectAll,
  Minimize, CloseWindow,
};

struct MenuItemRow {
  MenuItemKind kind;
  std::string_view text;
  std::string_view id;           // plain items only
  std::string_view accelerator;  // "CmdOrCtrl+Q" form; empty = none
};

struct SubmenuRow {
  std::string_view text;
  std::vector<MenuItemRow> items;
};

// The three submenus "Glyphary", "编辑" and "窗口", in order.
std::vector<SubmenuRow> app_menu_rows();
// "显示Glyphary", a separator, "退出Glyphary".
std::vector<MenuItemRow> tray_menu_rows();

}  // namespace glyphary
