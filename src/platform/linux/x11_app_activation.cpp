/*
 * Turns each activation request into a call on the shared X11 session, with this process's own pid
 * for activate_self.
 */
#include "platform/linux/x11_app_activation.h"

#include <unistd.h>

namespace glyphary {

void X11AppActivation::activate(std::int32_t pid) { m_session.activate(pid); }

void X11AppActivation::activate_self() { m_session.activate(self_pid()); }

std::int32_t X11AppActivation::self_pid() { return static_cast<std::int32_t>(getpid()); }

}  // namespace glyphary
