#pragma once
// saveDialog, openDialog and pickFolders: the dialog is shown on the main thread, attached to
// window `main`; the call waits for the answer without holding a worker.
#include <string>

#include "native/json.h"

namespace glyphary {

class Shell;

// The request a dialog method's arguments describe.
struct DialogRequest;
DialogRequest dialog_request(const std::string& m, const Json& a);

// Starts on the call's worker; `done` is called on the main thread with the chosen path (or
// null), or the array of chosen folders ([] when cancelled). Never fails.
void run_file_dialog(Shell& shell, const std::string& m, const Json& a, Done done);

}  // namespace glyphary
