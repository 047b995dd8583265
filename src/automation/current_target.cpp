/*
 * Holds one target record under a mutex, checks its process at each request and searches the
 * running applications only when needed. adopt_bundle searches without the lock and leaves locking
 * to store, because the mutex is not recursive.
 */
#include "automation/current_target.h"

#include <signal.h>

namespace glyphary {

bool process_alive(std::int32_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

void CurrentTarget::store(TargetApp target) {
  std::lock_guard lock(m_mutex);
  m_target = std::move(target);
}

std::optional<TargetApp> CurrentTarget::current(Workspace& workspace) {
  std::lock_guard lock(m_mutex);
  if (m_target && process_alive(m_target->pid)) return m_target;
  // Taken before the search: if the list changes in between, the older number is kept and the next
  // call searches again.
  const auto generation = workspace.applications_generation();
  if (!m_target && generation && generation == m_none_at) return m_target;
  auto running = running_design_apps(workspace);
  m_none_at.reset();
  if (running.empty()) {
    m_target.reset();
    m_none_at = generation;
  } else {
    m_target = std::move(running.front());
  }
  return m_target;
}

void CurrentTarget::adopt_bundle(Workspace& workspace, const std::string& bundle) {
  for (TargetApp& app : running_design_apps(workspace)) {
    if (app.bundle != bundle) continue;
    store(std::move(app));
    return;
  }
}

CurrentTarget& CURRENT_TARGET = *new CurrentTarget;

}  // namespace glyphary
