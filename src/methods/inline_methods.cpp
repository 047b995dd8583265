#include "methods/inline_methods.h"

#include "methods/cloud_drives.h"
#include "methods/file_dialogs.h"
#include "methods/open_commands.h"
#include "methods/start_info.h"
#include "native/args.h"
#include "native/asset_scope.h"
#include "native/flags.h"
#include "native/main_thread_call.h"
#include "native/on_top.h"
#include "native/shell.h"
#include "platform/platform_services.h"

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

// Runs on: the thread that received the call.
Reply dock(Shell& shell, const Json& a) {
  const bool on = bool_arg(a, "on") != false;
  if (on && !shell.x11_session()) return fail(X11_NEEDED);
  DOCK_ENABLED.exchange(on);
  return Json(true);
}

// Runs on: the thread that received the call.
Reply close_to_background(const Json& a) {
  CLOSE_TO_BACKGROUND.exchange(bool_arg(a, "on") != false);
  return Json(true);
}

// Runs on: the call's worker.
Reply allow_dir(AssetScope& scope, const Json& a) {
  if (auto allowed = scope.allow(string_arg(a, "path")); !allowed) return fail(allowed.error());
  return Json(true);
}

}  // namespace

std::vector<NativeMethod> inline_methods(NativeContext& context) {
  // Immediate methods skip the hop to a worker and back: the program receives calls on its main
  // thread, so only a method that never waits may be one. "info" reads the environment and checks
  // the private folder; "dock" and "closeToBg" set a flag. Everything else leaves this thread:
  // "onTop", "theme" and "hotkey" wait for the main thread (which would wait for itself);
  // "allowDir" and "cloudDirs" look at folders that may sit on a slow or unplugged disk; "quit"
  // keeps its reply after the exit request, as it always was. "copy", "shop", "openCloud",
  // "reveal" and "openDir" go to the blocking pool: a desktop command or file manager on a stuck
  // session bus answers only at its deadline, and a burst of them would hold every worker meanwhile.
  NativeContext* c = &context;
  FileManager* files = &context.platform.file_manager;
  auto dialog = [c](std::string_view m) {
    return [c, m](const Json& a, Done done) { run_file_dialog(c->shell, std::string(m), a, std::move(done)); };
  };
  return {
      {"info", MethodHome::Immediate, [](const Json&) { return start_info(); }},
      {"copy", MethodHome::Blocking, [](const Json& a) { return copy_text(string_arg(a, "text")); }},
      {"shop", MethodHome::Blocking, [](const Json& a) { return open_address(string_arg(a, "url")); }},
      {"quit", MethodHome::Inline, [c](const Json&) { return quit(c->shell); }},
      {"dock", MethodHome::Immediate, [c](const Json& a) { return dock(c->shell, a); }},
      {"theme", MethodHome::Inline, [c](const Json& a) { return theme(c->shell, a); }},
      {"onTop", MethodHome::Inline, [c](const Json& a) { return on_top(c->shell, a); }},
      {"reveal", MethodHome::Blocking, [files](const Json& a) { return reveal_path(*files, string_arg(a, "path")); }},
      {"hotkey", MethodHome::Inline, [c](const Json& a) { return hotkey(c->shell, a); }},
      {"openDir", MethodHome::Blocking, [files](const Json& a) { return open_folder(*files, string_arg(a, "path")); }},
      {"allowDir", MethodHome::Inline, [c](const Json& a) { return allow_dir(c->asset_scope, a); }},
      {"closeToBg", MethodHome::Immediate, [](const Json& a) { return close_to_background(a); }},
      {"saveDialog", MethodHome::InlineAwaited, nullptr, dialog("saveDialog")},
      {"openDialog", MethodHome::InlineAwaited, nullptr, dialog("openDialog")},
      {"pickFolders", MethodHome::InlineAwaited, nullptr, dialog("pickFolders")},
      {"cloudDirs", MethodHome::Inline, [](const Json&) { return cloud_dirs(); }},
      {"openCloud", MethodHome::Blocking, [](const Json& a) { return open_cloud(string_arg(a, "kind")); }},
  };
}

}  // namespace glyphary
