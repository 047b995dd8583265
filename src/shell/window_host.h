#pragma once
// What the window code needs of the framework: window `main`, the application's task-bar presence
// (the activation policy), the main thread and the exit request. The GTK layer implements it; the
// tests fake it.
#include <expected>
#include <functional>
#include <string>

#include "native/main_thread_host.h"

namespace glyphary {

enum class WindowEvent { CloseRequested, Focused, Unfocused, Destroyed };
enum class RunEvent { Ready, Reopen, ExitRequested };

// Regular: the application shows in the task bar; Accessory: only its tray icon remains.
enum class ActivationPolicy { Regular, Accessory };

class WindowHost : public virtual MainThreadHost {
 public:
  // Main thread only, from here on. The window calls do nothing when window `main` is gone.
  virtual std::expected<bool, std::string> main_window_visible() = 0;
  virtual std::expected<bool, std::string> main_window_minimized() = 0;
  virtual std::expected<bool, std::string> main_window_focused() = 0;
  virtual void show_main_window_now() = 0;
  virtual void unminimize_main_window() = 0;
  virtual void focus_main_window_now() = 0;
  virtual void hide_main_window_now() = 0;
  virtual void set_activation_policy(ActivationPolicy policy) = 0;
  // Brings the application's windows in front of other applications'.
  virtual void activate_app() = 0;
};

}  // namespace glyphary
