#include "methods/file_methods.h"

#include "native/unsupported.h"

namespace glyphary {

Reply run_file_method(const std::string& m, const Json&) { return unsupported_method(m); }

}  // namespace glyphary
