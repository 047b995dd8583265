#pragma once
// Stand-in until the X11 backend: activation requests go nowhere.
#include <unistd.h>

#include "platform/app_activation.h"

namespace glyphary {

class UnavailableAppActivation final : public AppActivation {
 public:
  void activate(std::int32_t) override {}
  void activate_self() override {}
  std::int32_t self_pid() override { return static_cast<std::int32_t>(getpid()); }
};

}  // namespace glyphary
