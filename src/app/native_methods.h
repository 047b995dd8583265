#pragma once
// The program's method table: every room's rows, in one place.
#include "native/context.h"
#include "native/method_table.h"

namespace glyphary {

MethodTable make_native_methods(NativeContext& context);

}  // namespace glyphary
