/*
 * Hands the desktop's dark preference to GTK's default settings and judges darkness from those
 * same settings. The prefer-dark flag is decisive when set; otherwise the theme's name is
 * examined.
 */
#include "framework/system_theme.h"

#include <gtk/gtk.h>

#include <cstring>

#include "native/main_thread_host.h"

namespace glyphary {

void follow_system_theme(bool desktop_prefers_dark) {
  GLYPHARY_MAIN_THREAD_ONLY();
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  // Drops a TRUE left by an earlier call, which would otherwise keep GTK dark after the desktop
  // went back to light.
  gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
  if (desktop_prefers_dark) g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
}

bool system_theme_is_dark() {
  GLYPHARY_MAIN_THREAD_ONLY();
  gboolean prefer_dark = FALSE;
  g_autofree char* theme_name = nullptr;
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
  if (prefer_dark) return true;
  // GTK_THEME overrides the theme setting, for GTK and the web view alike.
  const char* forced = g_getenv("GTK_THEME");
  return names_dark_theme(forced && *forced ? forced : theme_name);
}

bool names_dark_theme(const char* theme_name) {
  if (!theme_name) return false;
  const std::size_t length = std::strlen(theme_name);
  // "Arc-Dark" has 8 characters, so its tail is "-Dark" and matches; a bare "dark" has 4 and does
  // not.
  if (length < 5) return false;
  const char* tail = theme_name + length - 5;
  return (tail[0] == '-' || tail[0] == ':') && g_ascii_strcasecmp(tail + 1, "dark") == 0;
}

}  // namespace glyphary
