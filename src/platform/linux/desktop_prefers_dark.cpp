#include "platform/desktop_prefers_dark.h"

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/linux/session_bus.h"

namespace glyphary {
namespace {

using Steady = std::chrono::steady_clock;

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

// Reads the setting within `deadline`: `ReadOne`, else `Read`, which older portals have alone.
// Each call is one connection of its own, so a bus that never answers costs the deadline at most.
bool portal_prefers_dark(Steady::time_point deadline) {
  for (const char* method : {"ReadOne", "Read"}) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    if (left.count() <= 0) return false;
    g_autoptr(GVariant) reply = call_session_bus({kPortal, kPortalPath, kSettings, method,
                                                  g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                                                  G_VARIANT_TYPE("(v)")},
                                                 left);
    if (reply) return scheme_in(reply) == kPreferDark;
  }
  return false;
}

}  // namespace

struct DesktopPrefersDark::Asking {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<bool> dark;
};

DesktopPrefersDark::DesktopPrefersDark(Steady::time_point deadline)
    : m_asking(std::make_shared<Asking>()), m_deadline(deadline) {
  // Detached: a bus that never answers keeps only this thread, and that until the deadline.
  try {
    std::thread([asking = m_asking, deadline] {
      const bool dark = portal_prefers_dark(deadline);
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
  if (!m_asking->answered.wait_until(lock, m_deadline, [this] { return m_asking->dark.has_value(); })) return false;
  return *m_asking->dark;
}

}  // namespace glyphary
