#pragma once
// Whether this program may send scripting events to another application, by bundle identifier.
#include <cstdint>
#include <string>

namespace glyphary {

// Any thread; blocks while the system asks the user.
class AutomationProbe {
 public:
  virtual ~AutomationProbe() = default;

  // The probe status: 0 allowed, -1744 not asked yet, -1743 refused, -600 not running, -1 when the
  // target cannot be named, any other value an error. `prompt` lets the system ask the user.
  virtual std::int32_t automation_permission(const std::string& bundle, bool prompt) = 0;
};

}  // namespace glyphary
