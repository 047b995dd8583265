#pragma once
// The one way onto the GTK main thread: a task queued on the default main context, from any thread.
#include <functional>

namespace glyphary {

// Where a hopped task stands against the main loop's own input and drawing.
enum class HopPriority {
  Reply,    // ahead of input and redraws: page replies and events, whose latency the page feels
  Default,  // alongside input: scheme answers, so a burst of previews never holds up a reply
};

// Any thread. Runs `task` once on the main thread, at `priority`.
void hop_to_main(HopPriority priority, std::move_only_function<void()> task);

}  // namespace glyphary
