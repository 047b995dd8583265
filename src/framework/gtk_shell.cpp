#include "framework/gtk_shell.h"

#include <cstdlib>

#include <gdk/gdkx.h>

#include "framework/app_schemes.h"
#include "framework/file_dialog.h"
#include "framework/main_loop_hop.h"
#include "framework/page_channel.h"
#include "framework/shell_api_script.h"  // generated
#include "framework/system_theme.h"
#include "framework/test_hooks.h"
#include "framework/window_background.h"
#include "framework/window_icons.h"
#include "framework/window_operations.h"
#include "framework/x11_focus.h"
#include "platform/folders.h"

namespace glyphary {
namespace {

constexpr const char* kMessageHandler = "shell";

}  // namespace

GtkShell::GtkShell(const AppContext& context, AppBuilder builder, AssetScope& scope)
    : m_context(context), m_builder(std::move(builder)), m_scope(scope) {}

GtkShell::~GtkShell() = default;

std::expected<std::unique_ptr<GtkShell>, std::string> GtkShell::build(const AppContext& context, AppBuilder builder,
                                                                     AssetScope& scope) {
  g_set_prgname(context.package_name.data());
  g_set_application_name(context.product_name.data());
  // The hotkey, docking and synthetic input need X11: prefer it (XWayland) over a Wayland display.
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return std::unexpected(std::string("failed to open display") + (display && *display ? std::string(" ") + display : std::string()));
  }
  mark_main_thread();
  std::unique_ptr<GtkShell> shell(new GtkShell(context, std::move(builder), scope));
  shell->m_x11 = GDK_IS_X11_DISPLAY(gdk_display_get_default());
  shell->m_hotkey_registry = std::make_unique<X11HotkeyRegistry>();
  GtkShell* self = shell.get();
  // The grab's callback already runs on the main thread; the press is still posted, so the
  // handler never runs inside the key grabber's own event processing.
  shell->m_hotkeys = std::make_unique<HotkeySwitch>(*shell->m_hotkey_registry, [self] {
    self->post_to_main([self] {
      if (self->m_hotkey_handler) self->m_hotkey_handler();
    });
  });
  shell->build_window();
  return shell;
}

void GtkShell::build_window() {
  const MainWindowConfig& config = m_context.main_window;
  WebKitWebContext* web_context = webkit_web_context_get_default();
  m_previews = std::make_shared<PreviewService>(m_scope, home_dir());
  register_app_schemes(web_context, config.page, m_scope, m_builder.bytes_handler, m_previews);
  m_page_channel.open(PageCommands{
      .invoke = m_builder.invoke_handler,
      .framework = [this](const std::string& command) { return run_framework_command(command); },
      .post_to_main = [this](std::function<void()> task) { post_to_main(std::move(task)); },
  });

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* api = webkit_user_script_new(kShellApiScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, api);
  webkit_user_script_unref(api);
  g_signal_connect(content, "script-message-with-reply-received::shell",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self) -> gboolean {
                     static_cast<GtkShell*>(self)->answer_page_message(message, reply);
                     return TRUE;
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);

  m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                        content, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(m_view);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  // A wheel step moves the page at once, as GTK's own lists do: the animated scroll kept a long
  // list moving for a quarter second after the wheel stopped.
  webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
  add_test_hooks(m_view);

  m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(m_window, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(m_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_role(m_window, std::string(config.label).c_str());
  if (config.overlay_title_bar) {
    // The page draws its own bar: an empty title-bar widget keeps the frame and its shadow but
    // lets the page run up to the window's top edge.
    GtkWidget* empty_bar = gtk_header_bar_new();
    gtk_widget_set_size_request(empty_bar, -1, 0);
    gtk_widget_set_no_show_all(empty_bar, TRUE);
    gtk_window_set_titlebar(m_window, empty_bar);
    // Without a compositor GTK draws that frame solid, its resize border in the title bar's colours,
    // on every side: on top it is a strip above the page's own bar. The top side goes, so the page
    // meets the window's top edge as it does composited; the others keep their resize border.
    gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(m_window)), "page-title-bar");
    GtkCssProvider* frame = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        frame, "window.page-title-bar.solid-csd decoration { padding-top: 0; border-top-width: 0; }", -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_window_get_screen(m_window), GTK_STYLE_PROVIDER(frame),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(frame);
  }
  gtk_window_set_title(m_window, std::string(config.title).c_str());
  // Every size the desktop may ask for, so the window list and the taskbar draw it crisp; the file
  // dialogs take the same icons as the default.
  GList* icons = window_icons(m_context.window_icons_png);
  gtk_window_set_default_icon_list(icons);
  gtk_window_set_icon_list(m_window, icons);
  g_list_free_full(icons, g_object_unref);

  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
  // Before the window maps: its first frame, and the page's, are in the theme it starts with.
  (void)set_theme(m_builder.theme);
  g_signal_connect(m_window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* shell = static_cast<GtkShell*>(self);
                     return shell->m_builder.window_event_handler &&
                            shell->m_builder.window_event_handler(WindowEvent::CloseRequested);
                   }),
                   this);
  g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* shell = static_cast<GtkShell*>(self);
                     shell->m_window = nullptr;
                     shell->m_view = nullptr;
                     if (shell->m_builder.window_event_handler) shell->m_builder.window_event_handler(WindowEvent::Destroyed);
                     gtk_main_quit();  // the last window is gone: the application ends
                   }),
                   this);
  // A page that goes (a reload) leaves the long messages it was sending unfinished.
  g_signal_connect(m_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkShell*>(self)->m_page_channel.forget_pieces();
                   }),
                   this);
  webkit_web_view_load_uri(m_view, ("app://localhost/" + std::string(config.page)).c_str());
  gtk_widget_show_all(GTK_WIDGET(m_window));
}

int GtkShell::run(const std::function<void(RunEvent)>& on_run_event) {
  GLYPHARY_MAIN_THREAD_ONLY();
  post_to_main([this, on_run_event] {
    if (m_builder.setup) {
      if (auto ready = m_builder.setup(); !ready) {
        g_printerr("Glyphary: 启动设置失败: %s\n", ready.error().c_str());
        m_setup_failed = true;
        gtk_main_quit();
        return;
      }
    }
    if (on_run_event) on_run_event(RunEvent::Ready);
  });
  gtk_main();
  // The process ends right after: no drawing or parsing thread may outlive what it works for.
  m_previews->stop();
  m_page_channel.stop();
  if (m_setup_failed) return 1;
  if (on_run_event) on_run_event(RunEvent::ExitRequested);
  return m_exit_code;
}

bool GtkShell::post_to_main(std::function<void()> task) {
  hop_to_main(HopPriority::Reply, std::move(task));
  return true;
}

void GtkShell::emit_native_event(const Json& payload) {
  std::string script = "window.__SHELL__&&window.__SHELL__.__deliver(\"quillon-native\"," +
                       payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  post_to_main([this, script = std::move(script)] {
    if (m_view) webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

void GtkShell::request_exit(int code) {
  post_to_main([this, code] {
    m_exit_code = code;
    gtk_main_quit();
  });
}

std::expected<void, std::string> GtkShell::set_theme(ThemeChoice choice) {
  GLYPHARY_MAIN_THREAD_ONLY();
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return std::unexpected(std::string("no settings for the window's screen"));
  switch (choice) {
    case ThemeChoice::Light:
      g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
      break;
    case ThemeChoice::Dark:
      g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
      break;
    case ThemeChoice::System:
      follow_system_theme(m_builder.desktop_prefers_dark);
      break;
  }
  paint_window_background(m_window, m_view, choice);
  if (m_view) start_page_in_theme(webkit_web_view_get_user_content_manager(m_view), choice);
  return {};
}

bool GtkShell::has_main_window() {
  GLYPHARY_MAIN_THREAD_ONLY();
  return m_window != nullptr;
}

void GtkShell::set_keep_above(bool above) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (m_window) gtk_window_set_keep_above(m_window, above);
}

void GtkShell::run_dialog(const DialogRequest& request, std::function<void(Json)> answer) {
  GLYPHARY_MAIN_THREAD_ONLY();
  run_file_dialog(m_window, request, std::move(answer));
}

std::expected<void, std::string> GtkShell::replace_hotkey(const std::string& accel) {
  GLYPHARY_MAIN_THREAD_ONLY();
  return m_hotkeys->replace_hotkey(accel);
}

std::expected<bool, std::string> GtkShell::main_window_visible() {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (!m_window) return std::unexpected(std::string("no window main"));
  return bool(gtk_widget_get_visible(GTK_WIDGET(m_window)));
}

std::expected<bool, std::string> GtkShell::main_window_minimized() {
  GLYPHARY_MAIN_THREAD_ONLY();
  GdkWindow* gdk = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
  if (!gdk) return std::unexpected(std::string("window main is not realised"));
  return bool(gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
}

std::expected<bool, std::string> GtkShell::main_window_focused() {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (!m_window) return std::unexpected(std::string("no window main"));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (gdk && GDK_IS_X11_WINDOW(gdk)) return x11_has_input_focus(gdk);
  return bool(gtk_window_is_active(m_window));
}

void GtkShell::show_main_window_now() {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (m_window) gtk_widget_show(GTK_WIDGET(m_window));
}

void GtkShell::unminimize_main_window() {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (m_window) gtk_window_deiconify(m_window);
}

void GtkShell::focus_main_window_now() {
  GLYPHARY_MAIN_THREAD_ONLY();
  // A hidden window stays hidden: focusing is no way to show it.
  if (!m_window || !gtk_widget_get_visible(GTK_WIDGET(m_window))) return;
  guint32 time = gtk_get_current_event_time();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  // Window managers refuse focus requests without a real timestamp.
  if (time == GDK_CURRENT_TIME && gdk && GDK_IS_X11_WINDOW(gdk)) time = gdk_x11_get_server_time(gdk);
  gtk_window_present_with_time(m_window, time);
}

void GtkShell::hide_main_window_now() {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (m_window) gtk_widget_hide(GTK_WIDGET(m_window));
}

void GtkShell::set_activation_policy(ActivationPolicy policy) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (m_window) gtk_window_set_skip_taskbar_hint(m_window, policy == ActivationPolicy::Accessory);
}

void GtkShell::activate_app() {
  GLYPHARY_MAIN_THREAD_ONLY();
  GdkWindow* gdk = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
  if (gdk && gtk_widget_get_visible(GTK_WIDGET(m_window))) gdk_window_raise(gdk);
}

void GtkShell::answer_page_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  GLYPHARY_MAIN_THREAD_ONLY();
  m_page_channel.handle(message, reply);
}

Reply GtkShell::run_framework_command(const std::string& command) {
  GLYPHARY_MAIN_THREAD_ONLY();
  const std::string prefix = "plugin:window|";
  if (command.rfind(prefix, 0) == 0) return run_window_operation(m_window, command.substr(prefix.size()));
  if (command == "plugin:app|name") return Json(std::string(m_context.product_name));
  if (command == "plugin:app|version") return Json(std::string(m_context.version));
  if (command == "plugin:app|identifier") return Json(std::string(m_context.identifier));
  return fail("command " + command + " not found");
}

}  // namespace glyphary
