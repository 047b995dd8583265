#pragma once
// The save, open and folders dialogs, attached to window `main`.
#include <gtk/gtk.h>

#include <functional>

#include "native/json.h"
#include "native/shell.h"

namespace glyphary {

// Main thread. Shows the dialog `request` asks for, modal to `parent`; `answer` gets the chosen
// path (text), null, or the array of folders, on the main thread.
void run_file_dialog(GtkWindow* parent, const DialogRequest& request, std::function<void(Json)> answer);

}  // namespace glyphary
