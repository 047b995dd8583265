#pragma once
// Linux asks no permission before one program scripts another: every probe answers "allowed".
#include "platform/automation_probe.h"

namespace glyphary {

class AllowingAutomationProbe final : public AutomationProbe {
 public:
  std::int32_t automation_permission(const std::string&, bool) override { return 0; }
};

}  // namespace glyphary
