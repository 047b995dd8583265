#pragma once
#include <string>

#include "native/context.h"
#include "native/json.h"

namespace glyphary {

// fontOn, fontOff and remote. Runs on: blocking pool.
Reply run_font_method(NativeContext& context, const std::string& m, const Json& a);

}  // namespace glyphary
