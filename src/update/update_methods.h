#pragma once
#include <vector>

#include "native/context.h"
#include "native/method_table.h"

namespace glyphary {

// service {action, ...} and selfUpdate. Runs on: blocking pool (network, unpacking).
std::vector<NativeMethod> update_methods(NativeContext& context);

}  // namespace glyphary
