#pragma once
#include <string>

#include "native/context.h"
#include "native/json.h"

namespace glyphary {

// The methods the dispatcher answers on the call's worker.
// Runs on: the call's worker (some wait for a child process or the main thread).
Reply run_inline_method(NativeContext& context, const std::string& m, const Json& a);

// saveDialog, openDialog, pickFolders: the dialog runs on the main thread; `done` gets the answer.
void run_dialog_method(NativeContext& context, const std::string& m, const Json& a, Done done);

}  // namespace glyphary
