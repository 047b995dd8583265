#pragma once
#include <string>

#include "native/json.h"

namespace glyphary {

// The answer to a method name the native side does not serve.
inline Reply unsupported_method(const std::string& m) { return fail("不支持的操作：" + m); }

}  // namespace glyphary
