#include "update/service.h"

#include "native/unsupported.h"

namespace glyphary {

Reply run_service_action(const Json&) { return unsupported_method("service"); }

}  // namespace glyphary
