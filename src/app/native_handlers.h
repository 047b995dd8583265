#pragma once
// The program's work behind each place a method can run, wired from the method rooms.
#include "native/context.h"
#include "native/handlers.h"

namespace glyphary {

NativeHandlers make_native_handlers(NativeContext& context);

}  // namespace glyphary
