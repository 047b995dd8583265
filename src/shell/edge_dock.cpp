#include "shell/edge_dock.h"

namespace glyphary {

void start_edge_dock_thread(NativeContext&) {}

}  // namespace glyphary
