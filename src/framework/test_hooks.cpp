#include "framework/test_hooks.h"

#include <gdk/gdkx.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace glyphary {
namespace {

// The probe's `webkit.messageHandlers.glypharyTest.postMessage({scale})` sets the window scale of
// the whole display while the program runs, as moving the window to a screen of another scale
// does; `{zoom}` sets the web view's zoom level.
void on_test_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(message)) return;
  JSCValue* scale = jsc_value_object_get_property(message, "scale");
  GdkDisplay* display = gdk_display_get_default();
  if (jsc_value_is_number(scale) && GDK_IS_X11_DISPLAY(display))
    gdk_x11_display_set_window_scale(display, jsc_value_to_int32(scale));
  g_object_unref(scale);
  JSCValue* zoom = jsc_value_object_get_property(message, "zoom");
  if (jsc_value_is_number(zoom)) webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), jsc_value_to_double(zoom));
  g_object_unref(zoom);
}

// `GLYPHARY_TEST_HOLD_PAGE` names a file: the page's first load waits until it exists, so a test sees
// the window's own frames, before any page has painted, for as long as it needs to.
struct HeldLoad {
  std::string release_file;
  WebKitPolicyDecision* decision = nullptr;
};

gboolean release_when_asked(gpointer data) {
  auto* held = static_cast<HeldLoad*>(data);
  if (!g_file_test(held->release_file.c_str(), G_FILE_TEST_EXISTS)) return G_SOURCE_CONTINUE;
  webkit_policy_decision_use(held->decision);
  g_object_unref(held->decision);
  delete held;
  return G_SOURCE_REMOVE;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer release_file) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_decide_policy), release_file);  // the first only
  g_timeout_add(20, release_when_asked,
                new HeldLoad{static_cast<const char*>(release_file), WEBKIT_POLICY_DECISION(g_object_ref(decision))});
  return TRUE;
}

}  // namespace

void add_test_hooks(WebKitWebView* view) {
  if (const char* release_file = std::getenv("GLYPHARY_TEST_HOLD_PAGE"); release_file && *release_file)
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), const_cast<char*>(release_file));
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  if (const char* probe = std::getenv("GLYPHARY_TEST_SCRIPT")) {
    std::ifstream in(probe);
    std::stringstream text;
    text << in.rdbuf();
    WebKitUserScript* script = webkit_user_script_new(text.str().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view), TRUE);
  g_signal_connect(content, "script-message-received::glypharyTest", G_CALLBACK(on_test_message), view);
  webkit_user_content_manager_register_script_message_handler(content, "glypharyTest");
}

}  // namespace glyphary
