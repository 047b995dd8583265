#pragma once
// Where the user's session bus is, found one way for every caller.
#include <string>

namespace glyphary {

// The session bus's address: the environment's, else the user's bus socket in the runtime folder;
// empty when there is neither. Never a bus launched on demand (GIO would start a dbus-daemon for
// an X session without one).
std::string session_bus_address();

}  // namespace glyphary
