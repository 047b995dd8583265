#pragma once
#include "native/context.h"

namespace glyphary {

// Replays a permission request that a previous run left in the marker file: the application it
// names becomes the current target and the permission warm-up starts. Reports no error.
void replay_permission_marker(NativeContext& context);

}  // namespace glyphary
