#include "framework/window_background.h"

#include <string>

#include "framework/page_palettes.h"  // generated
#include "framework/system_theme.h"
#include "native/main_thread_host.h"

namespace glyphary {
namespace {

// The page's scheme numbers for the host's two palettes.
constexpr const char* kDarkScheme = "2";
constexpr const char* kLightScheme = "4";

const char* scheme_for(ThemeChoice choice) { return theme_is_dark(choice) ? kDarkScheme : kLightScheme; }

// Sets the html element's scheme as the parser makes it, before the first frame; a scheme the
// page already set otherwise is left alone.
std::string start_script(const char* scheme) {
  return std::string(R"JS((function () {
  'use strict';
  var scheme = ')JS") + scheme + R"JS(';
  function set() {
    var html = document.documentElement;
    if (!html) return false;
    if (!html.hasAttribute('data-t') || html.getAttribute('data-t') === '1') html.setAttribute('data-t', scheme);
    return true;
  }
  if (set()) return;
  var watch = new MutationObserver(function () { if (set()) watch.disconnect(); });
  watch.observe(document, { childList: true });
})();)JS";
}

}  // namespace

bool theme_is_dark(ThemeChoice choice) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (choice != ThemeChoice::System) return choice == ThemeChoice::Dark;
  return system_theme_is_dark();
}

void paint_window_background(GtkWindow* window, WebKitWebView* view, ThemeChoice choice) {
  GLYPHARY_MAIN_THREAD_ONLY();
  const std::string colour = theme_is_dark(choice) ? kPageDarkBackground : kPageLightBackground;
  GdkRGBA rgba;
  gdk_rgba_parse(&rgba, colour.c_str());
  if (view) webkit_web_view_set_background_color(view, &rgba);
  if (!window) return;
  // One provider per window, replaced in place at every change of theme.
  auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(window), "glyphary-background"));
  if (!provider) {
    provider = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_data_full(G_OBJECT(window), "glyphary-background", provider, g_object_unref);
  }
  const std::string css = "window { background-color: " + colour + "; }";
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}

void start_page_in_theme(WebKitUserContentManager* content, ThemeChoice choice) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (!content) return;
  GObject* owner = G_OBJECT(content);
  if (!g_object_get_data(owner, "glyphary-palettes")) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kPagePaletteCss, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_AUTHOR, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    g_object_set_data_full(owner, "glyphary-palettes", sheet, reinterpret_cast<GDestroyNotify>(webkit_user_style_sheet_unref));
  }
  if (auto* old = static_cast<WebKitUserScript*>(g_object_get_data(owner, "glyphary-start-scheme")))
    webkit_user_content_manager_remove_script(content, old);
  WebKitUserScript* script = webkit_user_script_new(start_script(scheme_for(choice)).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // Kept (and released with the manager) so that the next change of theme can take it out again.
  g_object_set_data_full(owner, "glyphary-start-scheme", script, reinterpret_cast<GDestroyNotify>(webkit_user_script_unref));
}

}  // namespace glyphary
