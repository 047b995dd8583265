#pragma once
// How long a method waits for a desktop command it starts. Such a command ends at once when the
// desktop answers; one waiting on a stuck session bus never does.
#include <chrono>

#include "platform/inherited_command.h"

namespace glyphary {

inline constexpr std::chrono::milliseconds kLaunchDeadline{10000};

// A command whose end is the method's answer: killed at the deadline.
inline constexpr CommandWait kLaunchOrKill{kLaunchDeadline, AtDeadline::Kill};

}  // namespace glyphary
