#pragma once
// The window's icon, decoded from the PNG files built into the program.
#include <gtk/gtk.h>

#include <span>

namespace glyphary {

// One pixbuf a file, in the order given; a file that does not decode is left out. The caller frees
// the list with g_list_free_full(list, g_object_unref).
GList* window_icons(std::span<const std::span<const unsigned char>> pngs);

}  // namespace glyphary
