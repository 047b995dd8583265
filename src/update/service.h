#pragma once
#include "native/json.h"

namespace glyphary {

// The `service` method: update check and commercial-use list. Runs on: blocking pool.
Reply run_service_action(const Json& a);

}  // namespace glyphary
