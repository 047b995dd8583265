/*
 * Shows a GTK file chooser and reports the choice later through a callback, without blocking the
 * caller. The function configures the chooser by kind, moves the callback into a heap record,
 * shows the dialog and returns. When the user responds, the "response" handler turns the chosen
 * names into JSON, calls the callback and releases both the record and the dialog. The folder of
 * an accepted choice lasts for the whole process and decides where a later dialog opens if its
 * request names no existing folder.
 */
#include "framework/file_dialog.h"

#include <memory>
#include <string>

#include "native/main_thread_host.h"
#include "platform/utf8.h"

namespace glyphary {

void run_file_dialog(GtkWindow* parent, const DialogRequest& request, std::function<void(Json)> answer) {
  GLYPHARY_MAIN_THREAD_ONLY();
  // The folder the last dialog's choice was made in, for the next one; main thread only.
  static std::string last_folder;
  GtkFileChooserAction action = request.kind == DialogRequest::Kind::Save      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : request.kind == DialogRequest::Kind::Folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                               : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.title.c_str(), parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Left to itself the chooser opens in the program's working folder, which means nothing to the
  // user: the folder asked for, else the last one used, else the home folder.
  const std::string start = !request.dir.empty() && g_file_test(request.dir.c_str(), G_FILE_TEST_IS_DIR) ? request.dir
                            : !last_folder.empty() && g_file_test(last_folder.c_str(), G_FILE_TEST_IS_DIR)
                                ? last_folder
                                : std::string(g_get_home_dir());
  gtk_file_chooser_set_current_folder(chooser, start.c_str());
  switch (request.kind) {
    case DialogRequest::Kind::Save:
      gtk_file_chooser_set_current_name(chooser, request.name.c_str());
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      break;
    case DialogRequest::Kind::Open:
      if (!request.types.empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, request.filter_name.c_str());
        // A type is a bare extension: "png" becomes the pattern "*.png".
        for (const auto& type : request.types) gtk_file_filter_add_pattern(filter, ("*." + type).c_str());
        // The chooser takes over the new filter's floating reference, so nothing here releases it.
        gtk_file_chooser_add_filter(chooser, filter);
      }
      break;
    case DialogRequest::Kind::Folders:
      gtk_file_chooser_set_select_multiple(chooser, TRUE);
      gtk_file_chooser_set_create_folders(chooser, TRUE);
      break;
  }
  // The handler runs after this function has returned, when `request` may be gone, so it gets its
  // own copy of the kind and the callback.
  struct Pending {
    DialogRequest::Kind kind;
    std::function<void(Json)> answer;
  };
  auto* pending = new Pending{request.kind, std::move(answer)};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
                     // Takes the record back from the signal's raw pointer, so it is freed when
                     // the handler ends. This relies on one response per dialog.
                     std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                     GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
                     // What a cancelled dialog answers: an empty array for folders, null for a
                     // single file.
                     Json result = pending->kind == DialogRequest::Kind::Folders ? Json::array() : Json();
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (gchar* folder = gtk_file_chooser_get_current_folder(chooser)) {
                         last_folder = folder;
                         g_free(folder);
                       }
                       GSList* files = gtk_file_chooser_get_filenames(chooser);
                       for (GSList* item = files; item; item = item->next) {
                         auto* path = static_cast<char*>(item->data);
                         // Folders collect every path, the other kinds keep the first. File names
                         // can be arbitrary bytes while JSON text must be UTF-8, hence the
                         // conversion.
                         if (pending->kind == DialogRequest::Kind::Folders)
                           result.push_back(lossy_utf8(path));
                         else if (result.is_null())
                           result = lossy_utf8(path);
                         g_free(path);
                       }
                       g_slist_free(files);
                     }
                     pending->answer(std::move(result));
                     // Drops the reference made at creation, which is what kept the dialog alive
                     // while it was shown.
                     g_object_unref(native);
                   }),
                   pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace glyphary
