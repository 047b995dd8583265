#pragma once
#include "native/context.h"

namespace glyphary {

// Starts the edge-docking thread (detached, one tick every 60 ms).
void start_edge_dock_thread(NativeContext& context);

}  // namespace glyphary
