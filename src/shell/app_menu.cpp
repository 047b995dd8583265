/*
 * All three calls report success without touching the shell, so callers meet no error.
 */
#include "shell/app_menu.h"

namespace glyphary {

std::expected<void, std::string> build_app_menu(GtkShell&) { return {}; }
std::expected<void, std::string> build_tray(GtkShell&) { return {}; }
std::expected<void, std::string> install_app_menu_handler(GtkShell&) { return {}; }

}  // namespace glyphary
