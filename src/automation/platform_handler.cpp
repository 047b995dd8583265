#include "automation/platform_handler.h"

#include "fonts/font_methods.h"
#include "native/unsupported.h"

namespace glyphary {

Reply handle_platform_method(NativeContext& context, const std::string& m, const Json& a) {
  if (m == "fontOn" || m == "fontOff" || m == "remote") return run_font_method(context, m, a);
  return unsupported_method(m);
}

}  // namespace glyphary
