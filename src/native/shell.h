#pragma once
// What the native side needs from the desktop framework. The GTK layer implements it for the
// program; native-driver and the tests use a headless implementation. The dispatcher never touches
// GTK: everything that needs the window or the main thread goes through here.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "native/json.h"
#include "native/main_thread_host.h"

namespace glyphary {

enum class ThemeChoice { Light, Dark, System };

struct DialogRequest {
  enum class Kind { Save, Open, Folders };
  Kind kind = Kind::Open;
  std::string title;
  std::string name;                // Save: the pre-filled file name
  std::vector<std::string> types;  // Open: extensions without a dot; empty = no filter
  std::string filter_name;         // Open: the filter's label, naming what the types hold
  std::string dir;                 // Folders: the starting folder, "" = the shell's choice
};

class Shell : public virtual MainThreadHost {
 public:
  // Any thread. Delivers the application event "quillon-native" with `payload` to every listener.
  virtual void emit_native_event(const Json& payload) = 0;

  // Main thread only, from here on.
  virtual std::expected<void, std::string> set_theme(ThemeChoice choice) = 0;
  virtual void set_keep_above(bool above) = 0;
  // Shows a file dialog attached to window `main`; `answer` gets the chosen path (text), null, or
  // the array of folders, on the main thread.
  virtual void run_dialog(const DialogRequest& request, std::function<void(Json)> answer) = 0;
  // Drops the global shortcut registered before, then registers `accel` (a `HotkeyAccelerator`;
  // empty after trimming = none). Fails with the text the page shows.
  virtual std::expected<void, std::string> replace_hotkey(const std::string& accel) = 0;
  // Any thread. False on a display that is not X11, where windows cannot place themselves.
  virtual bool x11_session() const = 0;
};

}  // namespace glyphary
