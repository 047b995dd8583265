#pragma once
// The application menu and the application-wide menu handler. Linux has no menu bar of the
// application's own: the menu is attached to window `main` for its key equivalents (CmdOrCtrl+Q)
// without taking room from the page, which draws the window's whole face.
#include <expected>
#include <string>

namespace glyphary {

class GtkShell;
class MenuEvents;
class WindowHost;
struct BackgroundPlace;

// Main thread, once. Builds the three submenus and installs the menu on window `main`.
std::expected<void, std::string> build_app_menu(GtkShell& shell, MenuEvents& events);

// Main thread, once. From here on every menu event also reaches `on_app_menu_event`.
// `place` must outlive the handler.
std::expected<void, std::string> install_app_menu_handler(WindowHost& host, MenuEvents& events,
                                                          const BackgroundPlace& place);

}  // namespace glyphary
