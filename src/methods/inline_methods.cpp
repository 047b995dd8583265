#include "methods/inline_methods.h"

#include "methods/cloud_drives.h"
#include "methods/file_dialogs.h"
#include "methods/open_commands.h"
#include "methods/start_info.h"
#include "native/args.h"
#include "native/asset_scope.h"
#include "native/flags.h"
#include "native/main_thread_call.h"
#include "native/shell.h"
#include "native/unsupported.h"
#include "shell/on_top.h"

namespace glyphary {
namespace {

// The global hotkey and docking need a window system that lets a program grab keys and place
// its own window; under Wayland alone neither is possible.
constexpr const char* X11_NEEDED = "这个功能需要 X11 桌面会话，当前是 Wayland。";

ThemeChoice theme_choice(const std::string& mode) {
  if (mode == "light") return ThemeChoice::Light;
  if (mode == "dark") return ThemeChoice::Dark;
  return ThemeChoice::System;
}

// Runs on: the call's worker.
Reply quit(Shell& shell) {
  QUITTING.exchange(true);
  shell.request_exit(0);
  return Json(true);
}

// Runs on: the call's worker; the window is touched on the main thread, waited for.
Reply on_top(Shell& shell, const Json& a) {
  PINNED_ON_TOP.exchange(bool_arg(a, "on") == true);
  call_on_main(shell, [&shell]() -> Reply {
    apply_on_top(shell);
    return Json(true);
  });
  return Json(true);
}

// Runs on: the call's worker; the theme is set on the main thread, waited for.
Reply theme(Shell& shell, const Json& a) {
  const ThemeChoice choice = theme_choice(string_arg(a, "mode"));
  Reply done = call_on_main(shell, [&shell, choice]() -> Reply {
    if (!shell.has_main_window()) return Json(true);
    if (auto set = shell.set_theme(choice); !set) return fail(set.error());
    return Json(true);
  });
  if (!done) return done;
  return Json(true);
}

// Runs on: the call's worker, waiting for the main thread.
Reply hotkey(Shell& shell, const Json& a) {
  const std::string accel = string_arg(a, "accel");
  const bool clearing = accel.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
  if (!clearing && !shell.x11_session()) return fail(X11_NEEDED);
  Reply done = call_on_main(shell, [&shell, accel]() -> Reply {
    if (auto replaced = shell.replace_hotkey(accel); !replaced) return fail(replaced.error());
    return Json(true);
  });
  if (!done) return done;
  return Json(true);
}

// Runs on: the call's worker.
Reply allow_dir(AssetScope& scope, const Json& a) {
  if (auto allowed = scope.allow(string_arg(a, "path")); !allowed) return fail(allowed.error());
  return Json(true);
}

}  // namespace

Reply run_inline_method(NativeContext& context, const std::string& m, const Json& a) {
  if (m == "info") return start_info();
  if (m == "copy") return copy_text(string_arg(a, "text"));
  if (m == "shop") return open_address(string_arg(a, "url"));
  if (m == "quit") return quit(context.shell);
  if (m == "dock") {
    const bool on = bool_arg(a, "on") != false;
    if (on && !context.shell.x11_session()) return fail(X11_NEEDED);
    DOCK_ENABLED.exchange(on);
    return Json(true);
  }
  if (m == "closeToBg") {
    CLOSE_TO_BACKGROUND.exchange(bool_arg(a, "on") != false);
    return Json(true);
  }
  if (m == "onTop") return on_top(context.shell, a);
  if (m == "theme") return theme(context.shell, a);
  if (m == "reveal") return reveal_path(string_arg(a, "path"));
  if (m == "openDir") return open_folder(string_arg(a, "path"));
  if (m == "allowDir") return allow_dir(context.asset_scope, a);
  if (m == "hotkey") return hotkey(context.shell, a);
  if (m == "cloudDirs") return cloud_dirs();
  if (m == "openCloud") return open_cloud(string_arg(a, "kind"));
  return unsupported_method(m);
}

void run_dialog_method(NativeContext& context, const std::string& m, const Json& a, Done done) {
  run_file_dialog(context.shell, m, a, std::move(done));
}

}  // namespace glyphary
