#include "app/silent_bus_start.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/session_bus.h"

namespace glyphary {
namespace {

// A working bus answers its own GetId in milliseconds, even on a busy machine.
constexpr std::chrono::milliseconds kBusProbeDeadline{1000};

}  // namespace

void start_apart_from_a_silent_bus() {
  if (!session_bus_silent(kBusProbeDeadline)) return;
  ::setenv("NO_AT_BRIDGE", "1", 1);
  // An address of an unknown kind: GIO and libdbus refuse it at once instead of connecting.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  std::fprintf(stderr, "会话总线没有应答：本次启动不使用会话总线和辅助功能。\n");
  std::fflush(stderr);
}

}  // namespace glyphary
