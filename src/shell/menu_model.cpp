/*
 * Builds the fixed rows of both menus as plain data; their texts are views of string literals, so
 * rows can be copied and kept freely.
 */
#include "shell/menu_model.h"

namespace glyphary {
namespace {

MenuItemRow predefined(MenuItemKind kind, std::string_view text) { return {kind, text, {}, {}}; }
MenuItemRow separator() { return {MenuItemKind::Separator, {}, {}, {}}; }

}  // namespace

std::vector<SubmenuRow> app_menu_rows() {
  using enum MenuItemKind;
  return {
      {"Glyphary",
       {predefined(About, "关于Glyphary"), separator(), predefined(Hide, "隐藏Glyphary"),
        predefined(HideOthers, "隐藏其他"), predefined(ShowAll, "全部显示"), separator(),
        {Plain, "退出Glyphary", "quit-key", "CmdOrCtrl+Q"}}},
      {"编辑",
       {predefined(Undo, "撤销"), predefined(Redo, "重做"), separator(), predefined(Cut, "剪切"),
        predefined(Copy, "拷贝"), predefined(Paste, "粘贴"), predefined(SelectAll, "全选")}},
      {"窗口", {predefined(Minimize, "最小化"), predefined(CloseWindow, "关闭窗口")}},
  };
}

std::vector<MenuItemRow> tray_menu_rows() {
  using enum MenuItemKind;
  // The application-wide handler sees tray events too, so "quit" here must stay different from the
  // application menu's "quit-key", or both handlers would act on one click.
  return {{Plain, "显示Glyphary", "show", {}}, separator(), {Plain, "退出Glyphary", "quit", {}}};
}

}  // namespace glyphary
