/*
 * Moves virtual time forward through sleep(), firing on the way what after() queued.
 */
#include "platform/fake/virtual_clock.h"

namespace glyphary {

void VirtualClock::sleep(std::chrono::nanoseconds duration) {
  m_sleeps.push_back(duration);
  const auto end = m_now + duration;
  while (!m_due.empty() && m_due.begin()->first <= end) {
    auto next = m_due.begin();
    m_now = next->first;
    auto action = std::move(next->second);
    // Taken off the queue before it runs, so the action can schedule more; what falls due by `end`
    // still runs in this sleep.
    m_due.erase(next);
    action();
  }
  m_now = end;
}

void VirtualClock::after(std::chrono::nanoseconds delay, std::function<void()> action) {
  m_due.emplace(m_now + delay, std::move(action));
}

}  // namespace glyphary
