#include "automation/permission_warmup.h"

namespace glyphary {

void start_permission_warmup(NativeContext&, const std::string&) {}

}  // namespace glyphary
