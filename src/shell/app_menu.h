#pragma once
// The application menu, the tray icon and the application-wide menu handler.
#include <expected>
#include <string>

namespace glyphary {

class GtkShell;

std::expected<void, std::string> build_app_menu(GtkShell& shell);
std::expected<void, std::string> build_tray(GtkShell& shell);
std::expected<void, std::string> install_app_menu_handler(GtkShell& shell);

}  // namespace glyphary
