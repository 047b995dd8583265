#include "platform/desktop_prefers_dark.h"

#include <gio/gio.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace glyphary {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr guint32 kPreferDark = 1;

// The number inside the reply, through every variant layer: `Read`, which older portals have
// alone, wraps the value in one more than `ReadOne`.
std::optional<guint32> scheme_in(GVariant* reply) {
  GVariant* value = g_variant_get_child_value(reply, 0);
  while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  std::optional<guint32> scheme;
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(value);
  if (value) g_variant_unref(value);
  return scheme;
}

// Connects and reads the setting; every step gives up when `cancellable` is cancelled.
bool portal_prefers_dark(const std::string& address, GCancellable* cancellable, int timeout_ms) {
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, nullptr);
  if (!bus) return false;
  GVariant* reply = nullptr;
  for (const char* method : {"ReadOne", "Read"}) {
    GError* error = nullptr;
    reply = g_dbus_connection_call_sync(bus, kPortal, kPortalPath, kSettings, method,
                                        g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                                        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, timeout_ms, cancellable, &error);
    const bool older_portal = error && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    if (error) g_error_free(error);
    if (reply || !older_portal) break;
  }
  g_object_unref(bus);
  if (!reply) return false;
  const bool dark = scheme_in(reply) == kPreferDark;
  g_variant_unref(reply);
  return dark;
}

}  // namespace

struct DesktopPrefersDark::Asking {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<bool> dark;
  GCancellable* cancellable = g_cancellable_new();
  ~Asking() { g_object_unref(cancellable); }
};

DesktopPrefersDark::DesktopPrefersDark(const std::string& bus_address, std::chrono::steady_clock::time_point deadline)
    : m_asking(std::make_shared<Asking>()), m_deadline(deadline) {
  if (bus_address.empty()) {
    m_asking->dark = false;
    return;
  }
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
  const int timeout_ms = int(std::clamp<milliseconds::rep>(left, 1, G_MAXINT));
  // Detached: a bus that never answers keeps only this thread, until the cancellation frees it.
  try {
    std::thread([asking = m_asking, bus_address, timeout_ms] {
      const bool dark = portal_prefers_dark(bus_address, asking->cancellable, timeout_ms);
      std::lock_guard lock(asking->mutex);
      asking->dark = dark;
      asking->answered.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    m_asking->dark = false;  // no thread to ask on: GTK's own settings decide
  }
}

bool DesktopPrefersDark::get() {
  std::unique_lock lock(m_asking->mutex);
  if (!m_asking->answered.wait_until(lock, m_deadline, [this] { return m_asking->dark.has_value(); })) {
    g_cancellable_cancel(m_asking->cancellable);
    return false;
  }
  return *m_asking->dark;
}

}  // namespace glyphary
