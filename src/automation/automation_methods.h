#pragma once
#include <vector>

#include "native/context.h"
#include "native/method_table.h"

namespace glyphary {

// jsx, cdr, perm, target: the design applications. Runs on: blocking pool.
std::vector<NativeMethod> automation_methods(NativeContext& context);

}  // namespace glyphary
