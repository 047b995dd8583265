#pragma once
// The real monotonic clock: std::chrono::steady_clock and a sleep of the calling thread.
#include <thread>

#include "platform/clock.h"

namespace glyphary {

class SteadyClock final : public Clock {
 public:
  std::chrono::nanoseconds now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
  void sleep(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace glyphary
