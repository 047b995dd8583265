/*
 * Finds the session bus, makes one call on it and lets the connection go, all inside a single
 * deadline. Both calling functions go through call_within: call_session_bus hands on the reply,
 * while session_bus_silent keeps only whether the bus stayed mute. A helper thread bounds the
 * connect, and whatever time the connect leaves over bounds the call itself.
 */
#include "platform/linux/session_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/private_folder.h"

namespace glyphary {
namespace {

using Steady = std::chrono::steady_clock;

// Cancels `cancellable` when `deadline` comes, unless it is destroyed first. GIO's synchronous
// connect waits for the bus's authentication answer without a time limit of its own; only a
// cancellation ends that wait.
class CancelAtDeadline {
 public:
  CancelAtDeadline(GCancellable* cancellable, Steady::time_point deadline)
      : m_thread([this, cancellable, deadline](std::stop_token stop) {
          std::unique_lock lock(m_mutex);
          // The predicate is always false, so a spurious wake goes back to waiting; only the
          // deadline or the destructor's stop request ends the wait.
          m_wake.wait_until(lock, stop, deadline, [] { return false; });
          if (!stop.stop_requested()) g_cancellable_cancel(cancellable);
        }) {}

 private:
  std::mutex m_mutex;
  std::condition_variable_any m_wake;
  std::jthread m_thread;  // last: stopped and joined before the members it uses go
};

struct CallOutcome {
  GVariant* reply = nullptr;
  bool silent = false;  // the bus took the connection and did not answer by the deadline
};

CallOutcome call_within(const SessionBusCall& call, std::chrono::milliseconds deadline) {
  // Sinking the reference first means floating args are released on every path, including the
  // early returns.
  g_autoptr(GVariant) args = call.args ? g_variant_ref_sink(call.args) : nullptr;
  const std::string address = session_bus_address();
  if (address.empty()) return {};
  const Steady::time_point end = Steady::now() + deadline;
  g_autoptr(GCancellable) cancellable = g_cancellable_new();
  // Declared after cancellable, so its thread is joined before the cancellable is released.
  CancelAtDeadline watch(cancellable, end);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, &error);
  // Rounded down to whole milliseconds: 500 given and 180.4 spent leave 319. Zero or less must not
  // reach the call, where -1 would select GDBus's default timeout.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now()).count();
  // A refused connection is an answer, so it counts as silent only if time ran out.
  if (!bus || left <= 0)
    return {.silent = left <= 0 || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)};
  GVariant* reply = g_dbus_connection_call_sync(bus, call.name, call.path, call.interface, call.method, args,
                                                call.reply_type, G_DBUS_CALL_FLAGS_NONE, static_cast<int>(left),
                                                cancellable, &error);
  // The watch thread and the call's own timeout end at about the same moment, so either error may
  // arrive first; both mean silence.
  return {.reply = reply,
          .silent = !reply && (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
                               g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))};
}

}  // namespace

std::string session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const auto runtime = private_runtime_dir();
  if (!runtime) return {};
  const std::string socket = *runtime + "/bus";
  struct stat st;
  // lstat does not follow links, so a symbolic link named bus is rejected, as is another user's
  // socket.
  if (::lstat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return {};
  g_autofree char* escaped = g_dbus_address_escape_value(socket.c_str());
  return std::string("unix:path=") + escaped;
}

GVariant* call_session_bus(const SessionBusCall& call, std::chrono::milliseconds deadline) {
  return call_within(call, deadline).reply;
}

bool session_bus_silent(std::chrono::milliseconds deadline) {
  CallOutcome outcome = call_within({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
                                     nullptr, G_VARIANT_TYPE("(s)")},
                                    deadline);
  if (outcome.reply) g_variant_unref(outcome.reply);
  return outcome.silent;
}

}  // namespace glyphary
