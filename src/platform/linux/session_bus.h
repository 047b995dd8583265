#pragma once
// The user's session bus, found by one rule and reached within a deadline, for everything that
// asks the desktop something over it.
#include <gio/gio.h>

#include <chrono>
#include <string>

namespace glyphary {

// The session bus's address: DBUS_SESSION_BUS_ADDRESS when set, else the socket "bus" in the
// private runtime folder when it is a socket of ours; "" when there is neither. Never a bus
// launched on demand, as GIO would start one for an X session without a bus.
std::string session_bus_address();

struct SessionBusCall {
  const char* name;
  const char* path;
  const char* interface;
  const char* method;
  GVariant* args;                  // consumed when floating, as by g_dbus_connection_call
  const GVariantType* reply_type;  // null: any reply
};

// Connects to the session bus on a connection of its own and makes one call, connecting and
// calling within one `deadline`: a bus that takes the connection and never answers (a stopped or
// wedged bus daemon) costs that long and no more. Answers the reply (owned by the caller), or null
// when there is no bus, or the bus or the service refused or did not answer in time. Any thread.
GVariant* call_session_bus(const SessionBusCall& call, std::chrono::milliseconds deadline);

// True when the session bus takes the connection and does not give its own id within `deadline`
// (a stopped or wedged bus daemon). False when it answers, and when there is none or it refuses:
// whatever asks it then fails at once. Any thread.
bool session_bus_silent(std::chrono::milliseconds deadline);

}  // namespace glyphary
