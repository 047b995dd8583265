#include "fonts/font_methods.h"

#include "native/unsupported.h"

namespace glyphary {

Reply run_font_method(NativeContext&, const std::string& m, const Json&) { return unsupported_method(m); }

}  // namespace glyphary
