#pragma once
// Activation through the window manager: `_NET_ACTIVE_WINDOW` sent for the top-level window whose
// `_NET_WM_PID` is the process. This program brings itself forward the same way.
#include "platform/app_activation.h"
#include "platform/linux/x11_session.h"

namespace glyphary {

class X11AppActivation final : public AppActivation {
 public:
  explicit X11AppActivation(X11Session& session) : m_session(session) {}

  void activate(std::int32_t pid) override;
  void activate_self() override;
  std::int32_t self_pid() override;

 private:
  X11Session& m_session;
};

}  // namespace glyphary
