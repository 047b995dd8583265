/*
 * Feeds each PNG through a loader of its own, so one bad file cannot spoil the others.
 */
#include "framework/window_icons.h"

namespace glyphary {

GList* window_icons(std::span<const std::span<const unsigned char>> pngs) {
  GList* icons = nullptr;
  for (auto png : pngs) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) continue;
    const bool read = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    if (gdk_pixbuf_loader_close(loader, nullptr) && read) {
      // The loader owns the pixbuf, so the list takes its own reference before the loader goes.
      if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) icons = g_list_append(icons, g_object_ref(icon));
    }
    g_object_unref(loader);
  }
  return icons;
}

}  // namespace glyphary
