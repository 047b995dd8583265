#include "update/self_update.h"

#include "native/unsupported.h"

namespace glyphary {

Reply self_update(NativeContext&) { return unsupported_method("selfUpdate"); }

}  // namespace glyphary
