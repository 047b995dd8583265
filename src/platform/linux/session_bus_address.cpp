/*
 * Finds the session bus address: the environment's value unchanged when set and not empty, else a
 * socket named bus in an absolute XDG_RUNTIME_DIR, else an empty string.
 */
#include "platform/session_bus_address.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>

namespace glyphary {

std::string session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat st;
  // lstat judges the entry itself, so a symbolic link does not pass.
  if (::lstat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  g_autofree char* escaped = g_dbus_address_escape_value(socket.c_str());
  return std::string("unix:path=") + escaped;
}

}  // namespace glyphary
