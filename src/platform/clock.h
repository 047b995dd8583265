#pragma once
// A monotonic clock and the sleeps measured on it, so waits can run on a virtual clock in tests.
#include <chrono>

namespace glyphary {

// Any thread.
class Clock {
 public:
  virtual ~Clock() = default;

  // Monotonic time since an arbitrary start.
  virtual std::chrono::nanoseconds now() = 0;
  // Blocks the calling thread for `duration`.
  virtual void sleep(std::chrono::nanoseconds duration) = 0;
};

}  // namespace glyphary
