#pragma once
// The system's light or dark as the window and its web view see it. The web view answers the page's
// "prefers-color-scheme" from GTK's prefer-dark setting and from the theme's name, so the window's
// first frame is judged by the same signs, and the desktop's own colour scheme, which GTK 3 does not
// read, is handed to GTK's setting.
namespace glyphary {

// Main thread. Makes GTK follow the system: its own prefer-dark setting as the desktop's settings
// give it, set to dark when the desktop's colour scheme asks for dark (`desktop_prefers_dark`).
void follow_system_theme(bool desktop_prefers_dark);

// Main thread. Dark when GTK prefers dark, or when the theme's name (GTK_THEME when set, else the
// theme setting) ends in "-dark" or ":dark".
bool system_theme_is_dark();

// Whether a GTK theme name such as "Adwaita:dark" or "Arc-Dark" names a dark theme.
bool names_dark_theme(const char* theme_name);

}  // namespace glyphary
