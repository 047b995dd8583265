#include "framework/gtk_shell.h"

#include <cassert>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <gdk/gdkx.h>
#include <gio/gunixinputstream.h>
#include <sys/stat.h>

#include "config/page_permissions.h"
#include "native/asset_file_type.h"
#include "native/bytes_reply.h"
#include "platform/folders.h"
#include "framework/preview_scheme.h"
#include "framework/shell_api_script.h"  // generated

namespace glyphary {
namespace {

constexpr const char* kMessageHandler = "shell";

// The reply the page's `invoke` expects: JSON text {ok, value} or {ok: false, error}.
std::string reply_text(const Reply& reply) {
  Json out = reply ? Json{{"ok", true}, {"value", *reply}} : Json{{"ok", false}, {"error", reply.error()}};
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The page's string for UTF-8 `text`, copied: the text need not outlive this call.
JSCValue* page_string(JSCContext* js, const std::string& text) {
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  return value;
}

// A text, or a list of texts, as the page's own values.
JSCValue* page_texts(JSCContext* js, const Json& value) {
  if (value.is_string()) return page_string(js, value.get_ref<const std::string&>());
  GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
  for (const Json& element : value) g_ptr_array_add(items, page_string(js, element.get_ref<const std::string&>()));
  JSCValue* list = jsc_value_new_array_from_garray(js, items);
  g_ptr_array_unref(items);
  return list;
}

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

void finish_with_status(WebKitURISchemeRequest* request, int status, const char* reason) {
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
  // Readable across origins too, so the page sees a refusal as a status, not a network error.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Content-Type", "text/plain; charset=utf-8");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

void finish_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, const std::string& mime) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  // Fonts are fetched cross-origin from the page's own scheme by @font-face.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void finish_with_bytes(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& mime) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  finish_with_stream(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)), mime);
  g_object_unref(stream);
}

// The window directly below the root that holds `window` (its frame when a window manager
// reparents it); None when the tree cannot be read.
Window top_of(Display* display, Window window) {
  for (;;) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    if (parent == root || parent == None) return window;
    window = parent;
  }
}

// Whether the keyboard goes to `window`, asked of the X server itself. GTK's own idea of focus
// goes away while any key grab is active, and pressing the global shortcut is exactly such a
// grab, so the shortcut would never see the window focused.
bool x11_has_input_focus(GdkWindow* gdk) {
  Display* display = GDK_WINDOW_XDISPLAY(gdk);
  const Window ours = GDK_WINDOW_XID(gdk);
  gdk_x11_display_error_trap_push(gdk_window_get_display(gdk));
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  bool focused = false;
  if (focus == PointerRoot) {
    // The keyboard follows the pointer: the top-level window under it has the focus.
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask) && child != None)
      focused = child == top_of(display, ours);
  } else if (focus != None) {
    const Window top = top_of(display, ours);
    focused = focus == ours || (top != None && top_of(display, focus) == top);
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(gdk));
  return focused;
}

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
  std::unique_ptr<GtkShell> shell(new GtkShell(context, std::move(builder), scope));
  shell->m_x11 = GDK_IS_X11_DISPLAY(gdk_display_get_default());
  shell->m_hotkey_registry = std::make_unique<KeybinderHotkeyRegistry>();
  GtkShell* self = shell.get();
  // The grab's callback already runs on the main thread; the press is still posted, so the
  // handler never runs inside the key grabber's own event processing.
  shell->m_hotkeys = std::make_unique<HotkeySwitch>(*shell->m_hotkey_registry, [self] {
    self->post_to_main([self] {
      if (self->m_hotkey_handler) self->m_hotkey_handler();
    });
  });
  if (shell->m_builder.global_shortcut_plugin) shell->m_builder.global_shortcut_plugin();
  shell->build_window();
  return shell;
}

void GtkShell::build_window() {
  const MainWindowConfig& config = m_context.main_window;
  WebKitWebContext* web_context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(
      web_context, "app", [](WebKitURISchemeRequest* r, gpointer self) { static_cast<GtkShell*>(self)->serve_app_scheme(r); },
      this, nullptr);
  webkit_web_context_register_uri_scheme(
      web_context, "asset",
      [](WebKitURISchemeRequest* r, gpointer self) { static_cast<GtkShell*>(self)->serve_asset_scheme(r); }, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* api = webkit_user_script_new(kShellApiScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, api);
  webkit_user_script_unref(api);
#ifdef GLYPHARY_TEST_HOOKS
  // Test builds only: a probe script for the Xvfb tests, run after the page's own scripts.
  if (const char* probe = std::getenv("GLYPHARY_TEST_SCRIPT")) {
    std::ifstream in(probe);
    std::stringstream text;
    text << in.rdbuf();
    WebKitUserScript* script = webkit_user_script_new(text.str().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
#endif
  g_signal_connect(content, "script-message-with-reply-received::shell",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self) -> gboolean {
                     static_cast<GtkShell*>(self)->handle_page_message(message, reply);
                     return TRUE;
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);

  m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                        content, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(m_view);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#ifdef GLYPHARY_TEST_HOOKS
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif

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
  }
  gtk_window_set_title(m_window, std::string(config.title).c_str());
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(m_context.window_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32,
                                             32 * 4, nullptr, nullptr);
  gtk_window_set_icon(m_window, icon);
  g_object_unref(icon);

  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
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
  webkit_web_view_load_uri(m_view, ("app://localhost/" + std::string(config.page)).c_str());
  gtk_widget_show_all(GTK_WIDGET(m_window));
}

int GtkShell::run(const std::function<void(RunEvent)>& on_run_event) {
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
  if (m_setup_failed) return 1;
  if (on_run_event) on_run_event(RunEvent::ExitRequested);
  return m_exit_code;
}

bool GtkShell::post_to_main(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_HIGH, run_posted, new std::function<void()>(std::move(task)), delete_posted);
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
      gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
      break;
  }
  return {};
}

void GtkShell::set_keep_above(bool above) {
  if (m_window) gtk_window_set_keep_above(m_window, above);
}

void GtkShell::run_dialog(const DialogRequest& request, std::function<void(Json)> answer) {
  // The folder the last dialog's choice was made in, for the next one; main thread only.
  static std::string last_folder;
  GtkFileChooserAction action = request.kind == DialogRequest::Kind::Save      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : request.kind == DialogRequest::Kind::Folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                               : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.title.c_str(), m_window, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Left to itself the chooser opens in the program's working folder, which means nothing to the
  // user: the folder asked for, else the last one used, else the home folder.
  const std::string start = !request.dir.empty() && g_file_test(request.dir.c_str(), G_FILE_TEST_IS_DIR) ? request.dir
                            : !last_folder.empty() && g_file_test(last_folder.c_str(), G_FILE_TEST_IS_DIR)
                                ? last_folder
                                : std::string(g_get_home_dir());
  gtk_file_chooser_set_current_folder(chooser, start.c_str());
  switch (request.kind) {
    case DialogRequest::Kind::Save:
      gtk_file_chooser_set_current_name(chooser, request.name.c_str());
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      break;
    case DialogRequest::Kind::Open:
      if (!request.types.empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, request.filter_name.c_str());
        for (const auto& type : request.types) gtk_file_filter_add_pattern(filter, ("*." + type).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
      }
      break;
    case DialogRequest::Kind::Folders:
      gtk_file_chooser_set_select_multiple(chooser, TRUE);
      gtk_file_chooser_set_create_folders(chooser, TRUE);
      break;
  }
  struct Pending {
    DialogRequest::Kind kind;
    std::function<void(Json)> answer;
  };
  auto* pending = new Pending{request.kind, std::move(answer)};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
                     std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                     GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
                     auto text = [](const char* path) {
                       gchar* valid = g_utf8_make_valid(path, -1);
                       std::string out(valid);
                       g_free(valid);
                       return out;
                     };
                     Json result = pending->kind == DialogRequest::Kind::Folders ? Json::array() : Json();
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (gchar* folder = gtk_file_chooser_get_current_folder(chooser)) {
                         last_folder = folder;
                         g_free(folder);
                       }
                       GSList* files = gtk_file_chooser_get_filenames(chooser);
                       for (GSList* item = files; item; item = item->next) {
                         auto* path = static_cast<char*>(item->data);
                         if (pending->kind == DialogRequest::Kind::Folders)
                           result.push_back(text(path));
                         else if (result.is_null())
                           result = text(path);
                         g_free(path);
                       }
                       g_slist_free(files);
                     }
                     pending->answer(std::move(result));
                     g_object_unref(native);
                   }),
                   pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

std::expected<void, std::string> GtkShell::replace_hotkey(const std::string& accel) {
  return m_hotkeys->replace_hotkey(accel);
}

std::expected<bool, std::string> GtkShell::main_window_visible() {
  if (!m_window) return std::unexpected(std::string("no window main"));
  return bool(gtk_widget_get_visible(GTK_WIDGET(m_window)));
}

std::expected<bool, std::string> GtkShell::main_window_minimized() {
  GdkWindow* gdk = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
  if (!gdk) return std::unexpected(std::string("window main is not realised"));
  return bool(gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
}

std::expected<bool, std::string> GtkShell::main_window_focused() {
  if (!m_window) return std::unexpected(std::string("no window main"));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (gdk && GDK_IS_X11_WINDOW(gdk)) return x11_has_input_focus(gdk);
  return bool(gtk_window_is_active(m_window));
}

void GtkShell::show_main_window_now() {
  if (m_window) gtk_widget_show(GTK_WIDGET(m_window));
}

void GtkShell::unminimize_main_window() {
  if (m_window) gtk_window_deiconify(m_window);
}

void GtkShell::focus_main_window_now() {
  // A hidden window stays hidden: focusing is no way to show it.
  if (!m_window || !gtk_widget_get_visible(GTK_WIDGET(m_window))) return;
  guint32 time = gtk_get_current_event_time();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  // Window managers refuse focus requests without a real timestamp.
  if (time == GDK_CURRENT_TIME && gdk && GDK_IS_X11_WINDOW(gdk)) time = gdk_x11_get_server_time(gdk);
  gtk_window_present_with_time(m_window, time);
}

void GtkShell::hide_main_window_now() {
  if (m_window) gtk_widget_hide(GTK_WIDGET(m_window));
}

void GtkShell::set_activation_policy(ActivationPolicy policy) {
  if (m_window) gtk_window_set_skip_taskbar_hint(m_window, policy == ActivationPolicy::Accessory);
}

void GtkShell::activate_app() {
  GdkWindow* gdk = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
  if (gdk && gtk_widget_get_visible(GTK_WIDGET(m_window))) gdk_window_raise(gdk);
}

void GtkShell::handle_page_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  char* text = jsc_value_to_json(message, 0);
  Json parsed = text ? Json::parse(text, nullptr, false) : Json();
  g_free(text);
  JSCContext* js = jsc_value_get_context(message);
  g_object_ref(js);
  webkit_script_message_reply_ref(reply);
  // Answered on the main thread, exactly once, whichever thread finishes the call.
  auto answer = [this, js, reply](Reply result) {
    // A text value (a file's content) goes as the string member of a reply object, so that neither
    // side writes or parses megabytes of escaped JSON around it; everything else as JSON text.
    // Bytes (parts of a file) go as base64 texts there: the reply carries no typed arrays (they
    // reach the page as plain objects), and the page decodes base64 natively. They are encoded
    // here, on the thread that finished the call, not on the main thread.
    const bool bytes = result && is_bytes_reply(*result);
    if (bytes) result = bytes_as_base64(std::move(*result));
    const bool plain = bytes || (result && result->is_string() && is_valid_utf8(result->get_ref<const std::string&>()));
    Json carried = plain ? std::move(*result) : Json();
    auto send = [js, reply, plain, carried = std::move(carried), text = plain ? std::string() : reply_text(result)] {
      JSCValue* value;
      if (plain) {
        value = jsc_value_new_object(js, nullptr, nullptr);
        JSCValue* ok = jsc_value_new_boolean(js, TRUE);
        JSCValue* member = page_texts(js, carried);
        jsc_value_object_set_property(value, "ok", ok);
        jsc_value_object_set_property(value, "value", member);
        g_object_unref(ok);
        g_object_unref(member);
      } else {
        value = jsc_value_new_string(js, text.c_str());
      }
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    };
    if (g_main_context_is_owner(g_main_context_default()))
      send();
    else
      post_to_main(std::move(send));
  };
  const Json* cmd = parsed.is_object() ? &parsed["cmd"] : nullptr;
  if (!cmd || !cmd->is_string()) {
    answer(fail("invalid command message"));
    return;
  }
  std::string command = cmd->get<std::string>();
  const Json& args = parsed.contains("args") ? parsed["args"] : Json::object();
  if (command == "native") {
    if (!m_builder.invoke_handler || !m_builder.invoke_handler(command, args, answer))
      answer(fail("command " + command + " not found"));
    return;
  }
  if (!page_may_call(command)) {
    answer(fail(command + " not allowed. Command not found"));
    return;
  }
  const std::string prefix = "plugin:window|";
  if (command.rfind(prefix, 0) == 0) {
    answer(run_window_operation(command.substr(prefix.size())));
    return;
  }
  if (command == "plugin:app|name") return answer(Json(std::string(m_context.product_name)));
  if (command == "plugin:app|version") return answer(Json(std::string(m_context.version)));
  if (command == "plugin:app|identifier") return answer(Json(std::string(m_context.identifier)));
  answer(fail("command " + command + " not found"));
}

Json GtkShell::run_window_operation(const std::string& operation) {
  if (!m_window) return Json();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
  GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  int width = 0, height = 0, x = 0, y = 0;
  gtk_window_get_size(m_window, &width, &height);
  gtk_window_get_position(m_window, &x, &y);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
  if (operation == "start_dragging") {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int px = 0, py = 0;
    if (seat) gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &px, &py);
    gtk_window_begin_move_drag(m_window, 1, px, py, GDK_CURRENT_TIME);
    return Json();
  }
  if (operation == "toggle_maximize") {
    if (gtk_window_is_maximized(m_window))
      gtk_window_unmaximize(m_window);
    else
      gtk_window_maximize(m_window);
    return Json();
  }
  if (operation == "minimize") {
    gtk_window_iconify(m_window);
    return Json();
  }
  if (operation == "close") {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = gdk ? GDK_WINDOW(g_object_ref(gdk)) : nullptr;
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
    return Json();
  }
  if (operation == "get_all_windows") return Json::array({"main"});
  if (operation == "inner_size" || operation == "outer_size")
    return Json{{"width", width * scale}, {"height", height * scale}};
  if (operation == "inner_position" || operation == "outer_position") return Json{{"x", x * scale}, {"y", y * scale}};
  if (operation == "scale_factor") return scale;
  if (operation == "title") return gtk_window_get_title(m_window) ? gtk_window_get_title(m_window) : "";
  if (operation == "is_maximized") return bool(gtk_window_is_maximized(m_window));
  if (operation == "is_minimized") return bool(state & GDK_WINDOW_STATE_ICONIFIED);
  if (operation == "is_fullscreen") return bool(state & GDK_WINDOW_STATE_FULLSCREEN);
  if (operation == "is_always_on_top") return bool(state & GDK_WINDOW_STATE_ABOVE);
  if (operation == "is_focused") return bool(gtk_window_is_active(m_window));
  if (operation == "is_visible") return bool(gtk_widget_get_visible(GTK_WIDGET(m_window)));
  if (operation == "is_resizable") return bool(gtk_window_get_resizable(m_window));
  if (operation == "is_decorated") return bool(gtk_window_get_decorated(m_window));
  if (operation == "theme") {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark ? "dark" : "light";
  }
  return Json();
}

void GtkShell::serve_app_scheme(WebKitURISchemeRequest* request) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (is_preview_path(path)) return serve_preview_request(request, m_scope);
  if (path.empty() || path == "/") path = "/" + std::string(m_context.main_window.page);
  auto asset = load_asset(path);
  if (!asset) {
    finish_with_status(request, 404, "Not Found");
    return;
  }
  GBytes* bytes = g_bytes_new(asset->data(), asset->size());
  finish_with_bytes(request, bytes, asset_mime_type(path));
  g_bytes_unref(bytes);
}

void GtkShell::serve_asset_scheme(WebKitURISchemeRequest* request) {
  const char* raw = webkit_uri_scheme_request_get_path(request);
  // The path arrives percent-encoded after the leading "/".
  gchar* decoded = raw ? g_uri_unescape_string(raw[0] == '/' ? raw + 1 : raw, nullptr) : nullptr;
  std::string path = decoded ? decoded : "";
  g_free(decoded);
  // The grant is checked on the file actually opened, never on the text of the path.
  int fd = m_scope.open_permitted(path);
  if (fd < 0) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    // Only a file missing inside a granted folder is "not found"; nothing is told about others.
    std::string parent = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    if (missing && !parent.empty() && m_scope.permits(parent))
      finish_with_status(request, 404, "Not Found");
    else
      finish_with_status(request, 403, "Forbidden");
    return;
  }
  struct stat st;
  gint64 length = fstat(fd, &st) == 0 ? static_cast<gint64>(st.st_size) : -1;
  // Streamed from the open file, so a large font is never held whole in memory.
  GInputStream* stream = g_unix_input_stream_new(fd, TRUE);
  finish_with_stream(request, stream, length, asset_file_type(path));
  g_object_unref(stream);
}

}  // namespace glyphary
