#pragma once
// The tray icon with its menu, through the desktop's status-notifier host (libayatana-appindicator).
// Without such a host the icon falls back to an X system-tray icon; without any tray host it simply
// stays unseen and the program carries on.
#include <expected>
#include <string>

namespace glyphary {

class GtkShell;
class MenuEvents;

// Main thread, once. Fails when the tray image cannot be decoded or stored, or the icon cannot be made.
std::expected<void, std::string> build_tray(GtkShell& shell, MenuEvents& events);

}  // namespace glyphary
