#pragma once
// The desktop framework on GTK 3 and WebKitGTK: window `main` with its web view and state, the
// page's `__SHELL__` object, and the main thread. The schemes, the command channel, the window
// operations and the file dialog live beside it, one file each.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "config/app_context.h"
#include "framework/app_builder.h"
#include "framework/page_channel.h"
#include "framework/x11_hotkey_registry.h"
#include "native/asset_scope.h"
#include "native/shell.h"
#include "preview/preview_service.h"
#include "shell/hotkey_switch.h"
#include "shell/window_host.h"

namespace glyphary {

class GtkShell final : public Shell, public WindowHost {
 public:
  // Opens the display and builds window `main`; fails with the framework's description.
  static std::expected<std::unique_ptr<GtkShell>, std::string> build(const AppContext& context, AppBuilder builder,
                                                                   AssetScope& scope);
  ~GtkShell() override;

  // Main thread. Runs the event loop until an exit request; returns the exit code. The setup
  // routine runs first, before any run event reaches `on_run_event`.
  int run(const std::function<void(RunEvent)>& on_run_event);

  // Main thread.
  GtkWindow* main_window() const { return m_window; }
  WebKitWebView* web_view() const { return m_view; }
  const AppContext& context() const { return m_context; }

  bool post_to_main(std::function<void()> task) override;
  void emit_native_event(const Json& payload) override;
  void request_exit(int code) override;
  bool has_main_window() override;
  std::expected<void, std::string> set_theme(ThemeChoice choice) override;
  void set_keep_above(bool above) override;
  void run_dialog(const DialogRequest& request, std::function<void(Json)> answer) override;
  std::expected<void, std::string> replace_hotkey(const std::string& accel) override;
  bool x11_session() const override { return m_x11; }

  std::expected<bool, std::string> main_window_visible() override;
  std::expected<bool, std::string> main_window_minimized() override;
  std::expected<bool, std::string> main_window_focused() override;
  void show_main_window_now() override;
  void unminimize_main_window() override;
  void focus_main_window_now() override;
  void hide_main_window_now() override;
  void set_activation_policy(ActivationPolicy policy) override;
  void activate_app() override;

  // Main thread. What a press of the global shortcut does; the handler runs on the main thread.
  void set_hotkey_handler(std::function<void()> handler) { m_hotkey_handler = std::move(handler); }

 private:
  GtkShell(const AppContext& context, AppBuilder builder, AssetScope& scope);
  void build_window();
  void answer_page_message(JSCValue* message, WebKitScriptMessageReply* reply);
  // The framework's own commands the page may call: window operations and the application's names.
  Reply run_framework_command(const std::string& command);

  const AppContext& m_context;
  AppBuilder m_builder;
  PageChannel m_page_channel;
  AssetScope& m_scope;
  // The window's previews, drawn in the scope of `m_scope`; stopped when the event loop ends. The
  // `app` scheme holds it weakly.
  std::shared_ptr<PreviewService> m_previews;
  bool m_x11 = false;
  GtkWindow* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
  std::unique_ptr<X11HotkeyRegistry> m_hotkey_registry;
  std::unique_ptr<HotkeySwitch> m_hotkeys;
  std::function<void()> m_hotkey_handler;
  int m_exit_code = 0;
  bool m_setup_failed = false;
};

}  // namespace glyphary
