#pragma once
#include <vector>

#include "native/context.h"
#include "native/method_table.h"

namespace glyphary {

// The methods the dispatcher answers without the blocking pool: on the receiving thread, on the
// call's worker (some wait for a child process or the main thread), and the file dialogs, which
// run on the main thread and answer through `done`.
std::vector<NativeMethod> inline_methods(NativeContext& context);

}  // namespace glyphary
