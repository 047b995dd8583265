#pragma once
// A clock that moves only when someone sleeps on it: a sleep jumps ahead, running every action
// scheduled up to its end in time order, so timed behaviours play out without real waiting.
// One thread only.
#include <functional>
#include <map>
#include <vector>

#include "platform/clock.h"

namespace glyphary {

class VirtualClock final : public Clock {
 public:
  std::chrono::nanoseconds now() override { return m_now; }
  void sleep(std::chrono::nanoseconds duration) override;

  // Runs `action` once the clock reaches `delay` from now (at the next sleep that passes it).
  void after(std::chrono::nanoseconds delay, std::function<void()> action);
  // Every sleep taken, in order.
  const std::vector<std::chrono::nanoseconds>& sleeps() const { return m_sleeps; }

 private:
  std::chrono::nanoseconds m_now{0};
  std::multimap<std::chrono::nanoseconds, std::function<void()>> m_due;
  std::vector<std::chrono::nanoseconds> m_sleeps;
};

}  // namespace glyphary
