#pragma once
// The process-wide current target: sticky for as long as its process lives, replaced by the first
// running design application when it is gone. Never persisted.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "automation/target_app.h"
#include "platform/workspace.h"

namespace glyphary {

// Whether a process with this id exists (kill with signal 0). Ids 0 and below name process groups
// rather than a process, so they never count as alive.
bool process_alive(std::int32_t pid);

class CurrentTarget {
 public:
  // Any thread. Replaces the stored record (the watcher's frontmost design application).
  void store(TargetApp target);

  // Any thread. The stored record while its process lives; otherwise the first running design
  // application (or nothing) becomes the record. The workspace is asked with the lock held, so a
  // replacement is chosen once; it is not asked again while its list of applications has not
  // changed since it last held no design application.
  std::optional<TargetApp> current(Workspace& workspace);

  // Any thread. Stores the first running design application whose bundle identifier equals
  // `bundle` byte for byte; leaves the record alone when none does.
  void adopt_bundle(Workspace& workspace, const std::string& bundle);

 private:
  std::mutex m_mutex;
  std::optional<TargetApp> m_target;
  // The workspace's generation when its list last held no design application.
  std::optional<std::uint64_t> m_none_at;
};

// The one record of the process. Never destroyed: the detached watcher may still use it while the
// process exits.
extern CurrentTarget& CURRENT_TARGET;

}  // namespace glyphary
