#include "automation/permission_reset.h"

#include <limits.h>
#include <unistd.h>

#include "automation/permission_marker.h"
#include "config/identity.h"
#include "platform/captured_command.h"
#include "platform/relaunch_script.h"

namespace glyphary {

void reset_automation_permission(const std::string& target_bundle) {
  // Captured, not inherited: the program's own output may be the channel it answers on.
  (void)run_captured_command({"tccutil", "reset", "AppleEvents", identity::kIdentifier});
  (void)write_permission_marker(target_bundle);
  (void)start_after_exit(own_executable_path());
}

std::string own_executable_path() {
  char buffer[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return "";
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace glyphary
