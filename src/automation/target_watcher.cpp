#include "automation/target_watcher.h"

namespace glyphary {

void TargetWatcher::pass() {
  if (auto front = m_workspace.frontmost_application())
    // Also the same application again: its record is refreshed. Anything else at the front
    // (the panel itself, a browser) leaves the target alone.
    if (auto design_app = classify_app(*front)) m_target.store(std::move(*design_app));

  auto now = m_target.current(m_workspace);
  if (now == m_last_sent) return;
  try {
    m_emit(Json{{"event", "target"}, {"data", now ? target_json(*now) : Json()}});
  } catch (...) {
    // A failed emission is not retried: the same value is not sent again.
  }
  m_last_sent = std::move(now);
}

}  // namespace glyphary
