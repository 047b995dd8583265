/*
 * Holds the fixed list of framework commands open to the page and decides whether a single command
 * is allowed. Both functions rest on the same constant array: one hands it out as a span, which
 * build_app_context puts into the application context, and the other searches it. Nothing here
 * changes at run time, so no locking or call order is needed.
 */
#include "config/page_permissions.h"

#include <algorithm>
#include <iterator>

namespace glyphary {
namespace {

// Each entry opens exactly one command; there are no wildcards, so an operation that is not
// spelled out stays closed. The area is part of the name: "is_enabled" is listed for window and
// again for menu, and opening one does not open the other. The order of entries does not affect
// the answer.
constexpr std::string_view kGranted[] = {
    // window: the read-only queries, plus four actions
    "plugin:window|get_all_windows", "plugin:window|inner_position", "plugin:window|outer_position",
    "plugin:window|inner_size", "plugin:window|outer_size", "plugin:window|scale_factor",
    "plugin:window|current_monitor", "plugin:window|primary_monitor", "plugin:window|available_monitors",
    "plugin:window|monitor_from_point", "plugin:window|cursor_position", "plugin:window|title",
    "plugin:window|theme", "plugin:window|is_always_on_top", "plugin:window|is_closable",
    "plugin:window|is_decorated", "plugin:window|is_enabled", "plugin:window|is_focused",
    "plugin:window|is_fullscreen", "plugin:window|is_maximizable", "plugin:window|is_maximized",
    "plugin:window|is_minimizable", "plugin:window|is_minimized", "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|start_dragging", "plugin:window|toggle_maximize", "plugin:window|minimize",
    "plugin:window|close",
    // web view
    "plugin:webview|get_all_webviews", "plugin:webview|webview_position", "plugin:webview|webview_size",
    "plugin:webview|toggle_devtools",
    // application
    "plugin:app|name", "plugin:app|version", "plugin:app|identifier", "plugin:app|bundle_type",
    "plugin:app|framework_version", "plugin:app|supports_multiple_windows", "plugin:app|register_listener",
    "plugin:app|remove_listener",
    // events
    "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
    // menus
    "plugin:menu|new", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|items", "plugin:menu|text",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|append", "plugin:menu|prepend",
    "plugin:menu|insert", "plugin:menu|remove", "plugin:menu|remove_at", "plugin:menu|popup",
    "plugin:menu|set_text", "plugin:menu|set_icon", "plugin:menu|set_accelerator", "plugin:menu|set_checked",
    "plugin:menu|set_enabled", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu", "plugin:menu|set_as_help_menu",
    // tray
    "plugin:tray|new", "plugin:tray|get_by_id", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_from_native", "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_show_menu_on_right_click",
    "plugin:tray|show_menu", "plugin:tray|set_title", "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    "plugin:tray|set_temp_dir_path",
    // paths
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|dirname",
    "plugin:path|basename", "plugin:path|extname", "plugin:path|is_absolute", "plugin:path|resolve_directory",
    "plugin:path|resolve_sidecar",
    // images and resources
    "plugin:image|new", "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|rgba",
    "plugin:image|size", "plugin:resources|close",
};

}  // namespace

// The span refers to static storage, so it stays valid for the whole process and need not be
// copied.
std::span<const std::string_view> page_permission_set() { return kGranted; }

// "native" is tested apart from the array, so the span from page_permission_set does not contain
// it. The match is on the whole name: "plugin:tray|set_title" passes, "plugin:window|set_title"
// does not.
bool page_may_call(std::string_view command) {
  return command == "native" || std::find(std::begin(kGranted), std::end(kGranted), command) != std::end(kGranted);
}

}  // namespace glyphary
