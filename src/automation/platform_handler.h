#pragma once
#include <string>

#include "native/context.h"
#include "native/json.h"

namespace glyphary {

// Every method that is neither inline nor a file, service or self-update method, including names
// outside the index. Runs on: blocking pool.
Reply handle_platform_method(NativeContext& context, const std::string& m, const Json& a);

}  // namespace glyphary
