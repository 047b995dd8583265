#include "automation/platform_handler.h"

#include "native/unsupported.h"

namespace glyphary {

Reply handle_platform_method(NativeContext&, const std::string& m, const Json&) { return unsupported_method(m); }

}  // namespace glyphary
