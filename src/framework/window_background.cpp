#include "framework/window_background.h"

#include <string>

#include "native/main_thread_host.h"

namespace glyphary {
namespace {

// The page's --bg in its dark and light schemes.
constexpr const char* kDark = "#0e0e0f";
constexpr const char* kLight = "#ffffff";

}  // namespace

bool theme_is_dark(ThemeChoice choice) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (choice != ThemeChoice::System) return choice == ThemeChoice::Dark;
  gboolean dark = FALSE;
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

void paint_window_background(GtkWindow* window, WebKitWebView* view, ThemeChoice choice) {
  GLYPHARY_MAIN_THREAD_ONLY();
  const char* colour = theme_is_dark(choice) ? kDark : kLight;
  GdkRGBA rgba;
  gdk_rgba_parse(&rgba, colour);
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
  const std::string css = std::string("window { background-color: ") + colour + "; }";
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}

}  // namespace glyphary
