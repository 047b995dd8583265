#pragma once
// The tray icon with its menu, through the desktop's status-notifier host (libayatana-appindicator).
// Without such a host the icon falls back to an X system-tray icon; without any tray host it simply
// stays unseen and the program carries on.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <expected>
#include <string>

namespace glyphary {

class MenuEvents;
class WindowHost;

// The parts the program never touches again; they live as long as the process.
struct TrayIcon {
  AppIndicator* indicator = nullptr;
  GtkMenu* menu = nullptr;
};

// Main thread, once. Fails when the tray image cannot be decoded or stored, or the icon cannot be made.
std::expected<TrayIcon, std::string> build_tray(WindowHost& host, MenuEvents& events);

}  // namespace glyphary
