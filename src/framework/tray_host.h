#pragma once
// Whether the desktop runs something that shows tray icons: a status-notifier watcher on the session
// bus or an owner of the X system-tray selection.
namespace glyphary {

// Main thread, after the display is open. Asks afresh each time: tray hosts come and go.
bool tray_host_present();

}  // namespace glyphary
