#pragma once
// What a method made for its answer and must keep until the answer has been handed on (a share of
// a memory budget: the answer's bytes are copied and encoded after the method returns). The
// dispatcher holds them for a blocking-pool call until its answer is sent; a method called
// directly, outside that, lets them go at once.
#include <memory>

namespace glyphary {

// Runs on: the thread of the call. Keeps `kept` until end_answer_hold on this thread, or drops it
// at once when no hold is open.
void hold_until_answered(std::shared_ptr<void> kept);

// Opens (and ends, letting everything kept go) the hold of the call running on this thread.
void begin_answer_hold();
void end_answer_hold();

}  // namespace glyphary
