#pragma once
#include <string>

#include "native/context.h"
#include "native/json.h"

namespace glyphary {

// fontOn {paths, scope} and fontOff {paths, scope}: one row per text in `paths`; remote {path}: a
// boolean. Runs on: blocking pool (file copies, font files read).
Reply run_font_method(NativeContext& context, const std::string& m, const Json& a);

}  // namespace glyphary
