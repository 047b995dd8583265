/*
 * Builds the tray icon and its menu, and routes clicks and menu choices to the window host. The
 * emblem is used twice: as a PNG file that the status-notifier host finds by folder and name, and
 * as a decoded image for the X fallback icon. A subclass of the indicator supplies that fallback
 * through two overridden class methods, and its instance carries the image and the click callback
 * they need. build_tray must fill both fields before the main loop can ask for the fallback.
 */
#include "framework/tray_icon.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "framework/gtk_menu_items.h"
#include "platform/folders.h"
#include "platform/private_folder.h"
#include "shell/menu_events.h"
#include "shell/menu_model.h"
#include "shell/tray.h"
#include "shell/tray_emblem.h"

namespace glyphary {
namespace {

constexpr const char* kIconName = "glyphary-tray";
constexpr const char* kTooltip = "Glyphary";

// The indicator, with a fallback of our own: the library's fallback opens the menu on a left
// click, but here the left click shows the window and the menu belongs to the right button.
struct TrayIndicator {
  // Must stay the first member: GObject casts between the parent and this type rely on the shared
  // address.
  AppIndicator parent;
  GdkPixbuf* image;
  // Null until build_tray sets it, as GObject zeroes new instances.
  std::function<void(const TrayIconEvent&)>* on_icon;
};
struct TrayIndicatorClass {
  AppIndicatorClass parent_class;
};

G_DEFINE_TYPE(TrayIndicator, tray_indicator, APP_INDICATOR_TYPE)

TrayIconEvent::Button button_of(guint button) {
  if (button == 1) return TrayIconEvent::Button::Left;
  if (button == 2) return TrayIconEvent::Button::Middle;
  // Button 3 and any higher number count as Right.
  return TrayIconEvent::Button::Right;
}

gboolean on_status_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<TrayIndicator*>(data);
  TrayIconEvent tray;
  tray.button = button_of(event->button);
  // GTK reports a double click as an extra event after the ordinary presses, so the callback sees
  // Click events before the DoubleClick. Releasing button 1 gives Left, Click, Up; the extra event
  // gives Left, DoubleClick, Down.
  tray.kind = event->type == GDK_2BUTTON_PRESS ? TrayIconEvent::Kind::DoubleClick : TrayIconEvent::Kind::Click;
  tray.state = event->type == GDK_BUTTON_RELEASE ? TrayIconEvent::State::Up : TrayIconEvent::State::Down;
  if (self->on_icon) (*self->on_icon)(tray);
  // FALSE lets GTK go on with its own handling, which raises "popup-menu" for the right button;
  // TRUE would stop the menu from opening.
  return FALSE;
}

void on_status_popup(GtkStatusIcon*, guint, guint, gpointer data) {
  // The menu is the one build_tray gave the indicator, so both kinds of icon show the same items.
  GtkMenu* menu = app_indicator_get_menu(APP_INDICATOR(data));
  if (menu) gtk_menu_popup_at_pointer(menu, nullptr);
}

// The X system tray is only reachable through GTK's status icon, deprecated but kept by GTK 3.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
GtkStatusIcon* make_fallback(AppIndicator* indicator) {
  auto* self = reinterpret_cast<TrayIndicator*>(indicator);
  GtkStatusIcon* icon = gtk_status_icon_new_from_pixbuf(self->image);
  gtk_status_icon_set_tooltip_text(icon, kTooltip);
  gtk_status_icon_set_title(icon, kTooltip);
  g_signal_connect(icon, "button-press-event", G_CALLBACK(on_status_button), self);
  // Press and release share one handler, which tells them apart by the event's type.
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_status_button), self);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(on_status_popup), self);
  gtk_status_icon_set_visible(icon, TRUE);
  return icon;
}

void drop_fallback(AppIndicator*, GtkStatusIcon* icon) {
  gtk_status_icon_set_visible(icon, FALSE);
  // Gives up the reference that make_fallback returned.
  g_object_unref(icon);
}
G_GNUC_END_IGNORE_DEPRECATIONS

void tray_indicator_class_init(TrayIndicatorClass* klass) {
  // The indicator calls these two when it needs its own X icon and when it no longer does.
  klass->parent_class.fallback = make_fallback;
  klass->parent_class.unfallback = drop_fallback;
}

void tray_indicator_init(TrayIndicator*) {}

// A folder only this user can write, for the icon file the tray host reads by name.
std::expected<std::string, std::string> icon_folder() {
  auto dir = private_subdir("glyphary");
  if (!dir) return std::unexpected("failed to create the tray image folder: " + dir.error());
  return dir;
}

std::expected<GdkPixbuf*, std::string> decode_emblem() {
  std::span<const unsigned char> png = tray_emblem_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  // Closing ends the decoding and reports truncated data, so the image is taken only if both the
  // write and the close succeed.
  bool ok = loader && gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
            gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* image = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the image it returns; this extra reference keeps it alive past the loader and
  // passes to the caller.
  if (image) g_object_ref(image);
  // Copied before the error is cleared, as the message belongs to it.
  std::string text = error ? error->message : "no image";
  g_clear_error(&error);
  if (loader) g_object_unref(loader);
  if (!image) return std::unexpected("failed to decode the tray image: " + text);
  return image;
}

}  // namespace

std::expected<TrayIcon, std::string> build_tray(WindowHost& host, MenuEvents& events) {
  GtkWidget* menu = gtk_menu_new();
  // Both this callback and the click callback below hold host by reference, so host must outlive
  // the icon and its menu.
  auto own = [&host](const std::string& id) { on_tray_menu_event(host, id); };
  for (const MenuItemRow& row : tray_menu_rows())
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), make_menu_item(row, events, own, {}, nullptr));
  gtk_widget_show_all(menu);

  auto image = decode_emblem();
  if (!image) return std::unexpected(image.error());
  auto folder = icon_folder();
  if (!folder) return std::unexpected(folder.error());
  std::span<const unsigned char> png = tray_emblem_png();
  // The file's base name must equal the "icon-name" given below, and its folder the
  // "icon-theme-path", or the tray host cannot find the image.
  const std::string file = join_path(*folder, std::string(kIconName) + ".png");
  GError* error = nullptr;
  if (!g_file_set_contents(file.c_str(), reinterpret_cast<const gchar*>(png.data()), gssize(png.size()), &error)) {
    std::string text = error ? error->message : "unknown failure";
    g_clear_error(&error);
    return std::unexpected("failed to store the tray image: " + text);
  }

  // Created only after the image is decoded and stored, so a failure there leaves no indicator
  // behind.
  auto* self = static_cast<TrayIndicator*>(g_object_new(tray_indicator_get_type(), "id", "main", "category",
                                                         "ApplicationStatus", "icon-theme-path", folder->c_str(),
                                                         "icon-name", kIconName, nullptr));
  if (!self) return std::unexpected(std::string("failed to create the tray icon"));
  // The fallback icon is made later, from the main loop, once no status-notifier host answered.
  self->image = *image;
  self->on_icon = new std::function<void(const TrayIconEvent&)>(
      [&host](const TrayIconEvent& event) { on_tray_icon_event(host, event); });
  AppIndicator* indicator = APP_INDICATOR(self);
  app_indicator_set_title(indicator, kTooltip);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  // An indicator starts passive, which means hidden; it is made active last, when its title and
  // menu are in place.
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return TrayIcon{indicator, GTK_MENU(menu)};
}

}  // namespace glyphary
