#include "methods/inline_methods.h"

#include "native/unsupported.h"

namespace glyphary {

Reply run_inline_method(NativeContext&, const std::string& m, const Json&) { return unsupported_method(m); }

void run_dialog_method(NativeContext&, const std::string& m, const Json&, Done done) {
  done(unsupported_method(m));
}

}  // namespace glyphary
