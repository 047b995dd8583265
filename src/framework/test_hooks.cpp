#include "framework/test_hooks.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace glyphary {

void add_test_hooks(WebKitWebView* view) {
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
}

}  // namespace glyphary
