/*
 * The flag and list are per thread, so a hold must be opened, filled and ended on the same thread.
 */
#include "native/answer_hold.h"

#include <vector>

namespace glyphary {
namespace {

thread_local bool hold_open = false;
thread_local std::vector<std::shared_ptr<void>> held;

}  // namespace

void hold_until_answered(std::shared_ptr<void> kept) {
  if (hold_open) held.push_back(std::move(kept));
}

void begin_answer_hold() { hold_open = true; }

void end_answer_hold() {
  hold_open = false;
  held.clear();
}

}  // namespace glyphary
