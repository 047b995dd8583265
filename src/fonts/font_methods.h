#pragma once
#include <vector>

#include "native/context.h"
#include "native/method_table.h"

namespace glyphary {

// fontOn {paths, scope} and fontOff {paths, scope}: one row per text in `paths`; remote {path}: a
// boolean. Runs on: blocking pool (file copies, font files read).
std::vector<NativeMethod> font_methods(NativeContext& context);

}  // namespace glyphary
