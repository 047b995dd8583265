#include "automation/target.h"

namespace glyphary {

// No design application runs on this platform yet: nothing to adopt or watch.
void adopt_target_with_bundle(NativeContext&, const std::string&) {}

void start_target_watcher(NativeContext&) {}

}  // namespace glyphary
