/*
 * Drives other applications' interfaces by sending small JSON requests to a worker process and
 * wrapping the object handles it returns as elements. application() gives the first element;
 * attribute() reads values from it, including further elements, which carry the same pid and
 * worker. Questions about the front application, screen points and the Escape key go to the X
 * session instead. The trust check uses short-lived bus connections of its own and does not start
 * the worker. Failures come back as null, absent or false, or are silently ignored where the call
 * returns nothing.
 */
#include "platform/linux/atspi_accessibility.h"

#include <X11/keysym.h>
#include <gio/gio.h>

#include <cmath>
#include <cstdlib>

#include "platform/linux/atspi_worker_client.h"

namespace glyphary {
namespace {

constexpr int CALL_TIMEOUT_MS = 3000;

// One object the worker holds for us, until the last copy of its `AxRef` goes.
class WorkerElement final : public AxElement {
 public:
  WorkerElement(std::uint64_t handle, std::int32_t pid, std::shared_ptr<AtspiWorkerClient> worker)
      : m_handle(handle), m_pid(pid), m_worker(std::move(worker)) {}
  // Tells the worker to let go of its object. The shared pointer keeps the client alive until
  // then, even when AtspiAccessibility has since moved on to a new worker.
  ~WorkerElement() override { m_worker->drop(m_handle); }

  std::uint64_t handle() const { return m_handle; }
  std::int32_t pid() const { return m_pid; }
  AtspiWorkerClient& worker() const { return *m_worker; }
  const std::shared_ptr<AtspiWorkerClient>& worker_ref() const { return m_worker; }

 private:
  std::uint64_t m_handle;
  std::int32_t m_pid;
  std::shared_ptr<AtspiWorkerClient> m_worker;
};

// Null for an empty reference and for an element of another implementation; callers then do
// nothing or answer absent.
const WorkerElement* element_of(const AxRef& ref) { return dynamic_cast<const WorkerElement*>(ref.get()); }

AxRef wrap(const WorkerMessage& handle, std::int32_t pid, const std::shared_ptr<AtspiWorkerClient>& worker) {
  // A reply that is not an unsigned number, such as null, stands for no element.
  if (!handle.is_number_unsigned()) return nullptr;
  return std::make_shared<WorkerElement>(handle.get<std::uint64_t>(), pid, worker);
}

// A value as the worker sends it (atspi_worker.h), for the element's process and worker.
std::optional<AxValue> decode(const WorkerMessage& value, const WorkerElement& element) {
  // A value is an object with exactly one member, whose key gives the type: {"p": [10, 20]}
  // becomes the point (10, 20), and {"b": true} a boolean.
  if (!value.is_object() || value.size() != 1) return std::nullopt;
  const std::string& key = value.begin().key();
  const WorkerMessage& data = value.begin().value();
  // Anything but a two-item array reads as 0 for both coordinates, and a non-number item as 0 for
  // its own, so a malformed point or size still yields a value.
  auto pair = [&data](std::size_t i) { return data.is_array() && data.size() == 2 && data[i].is_number() ? data[i].get<double>() : 0.0; };
  if (key == "s" && data.is_string()) return AxValue{data.get<std::string>()};
  if (key == "b" && data.is_boolean()) return AxValue{data.get<bool>()};
  if (key == "p") return AxValue{AxPoint{pair(0), pair(1)}};
  if (key == "z") return AxValue{AxSize{pair(0), pair(1)}};
  if (key == "e") {
    AxRef ref = wrap(data, element.pid(), element.worker_ref());
    if (!ref) return std::nullopt;
    return AxValue{ref};
  }
  if (key == "l" && data.is_array()) {
    std::vector<AxRef> list;
    // Items that are not handles are left out, so the list can be shorter than the one sent.
    for (const WorkerMessage& handle : data)
      if (AxRef ref = wrap(handle, element.pid(), element.worker_ref())) list.push_back(std::move(ref));
    return AxValue{std::move(list)};
  }
  return std::nullopt;
}

// Opens a new connection, not GIO's shared one, so close_bus() can close it without disturbing
// other users in the process. Null when connecting fails.
GDBusConnection* open_bus(const char* address) {
  GError* error = nullptr;
  auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &error);
  if (error) g_error_free(error);
  return bus;
}

void close_bus(GDBusConnection* bus) {
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

// The accessibility bus the session publishes, looked up as libatspi does, but never by autolaunching
// a session bus of our own.
std::optional<std::string> accessibility_bus_address(X11Session& session) {
  // The first source that gives an address wins: the environment, then the X session, then a
  // question to the session bus. An empty variable counts as unset.
  if (const char* direct = std::getenv("AT_SPI_BUS_ADDRESS"); direct && *direct) return direct;
  if (auto published = session.accessibility_bus_address()) return published;
  const char* session_address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!session_address || !*session_address) return std::nullopt;
  GDBusConnection* bus = open_bus(session_address);
  if (!bus) return std::nullopt;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                                  G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, nullptr);
  close_bus(bus);
  if (!reply) return std::nullopt;
  const gchar* address = nullptr;
  // "&s" borrows the string from `reply`, so it is copied into `out` before the reply is released.
  g_variant_get(reply, "(&s)", &address);
  std::optional<std::string> out;
  if (address && *address) out = address;
  g_variant_unref(reply);
  return out;
}

// Whether the AT-SPI registry answers on its bus (starting it when the bus starts services). Asked
// over a private connection of its own: libatspi shares one connection per process with GTK's own
// accessibility bridge, which a mere trust check must leave alone.
bool registry_answers(X11Session& session) {
  auto address = accessibility_bus_address(session);
  if (!address) return false;
  GDBusConnection* bus = open_bus(address->c_str());
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                                "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, nullptr);
  close_bus(bus);
  // An error reply or a time-out also arrives as null, so only a successful Ping counts as an
  // answer.
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

AtspiAccessibility::~AtspiAccessibility() = default;

// The lock is held through the start, so threads arriving together share one worker. A worker that
// has died is replaced at the next call, while elements made from the old one keep their own
// reference to it.
std::shared_ptr<AtspiWorkerClient> AtspiAccessibility::worker() {
  std::lock_guard lock(m_mutex);
  if (m_worker && m_worker->alive()) return m_worker;
  m_worker.reset();
  if (m_failed) return nullptr;
  // Only on the bus the session has published: libdbus would autolaunch a session bus of its own.
  auto address = accessibility_bus_address(m_session);
  // A missing address does not set `m_failed`, so a later call looks again; a failed start does,
  // and no further start is tried by this object.
  if (!address) return nullptr;
  m_worker = AtspiWorkerClient::start(*address);
  m_failed = !m_worker;
  return m_worker;
}

bool AtspiAccessibility::trusted(bool) {
  // There is nothing to ask the user on Linux: access follows from the session itself.
  return m_session.has_xtest() && registry_answers(m_session);
}

AxRef AtspiAccessibility::application(std::int32_t pid) {
  if (!m_session.has_xtest()) return nullptr;
  auto client = worker();
  if (!client) return nullptr;
  auto handle = client->call(WorkerMessage{{"op", "app"}, {"pid", pid}});
  return handle ? wrap(*handle, pid, client) : nullptr;
}

std::optional<AxValue> AtspiAccessibility::attribute(const AxRef& ref, std::string_view name) {
  const WorkerElement* element = element_of(ref);
  if (!element) return std::nullopt;
  // Answered from the X session without asking the worker; an unknown front process reads as
  // false.
  if (name == "AXFrontmost") {
    auto front = m_session.frontmost_pid();
    return AxValue{front && *front == element->pid()};
  }
  // Sent through the element's own client, not worker(): the handle means something only to the
  // worker that issued it, and a replacement could use the same number for another object.
  auto value = element->worker().call(WorkerMessage{{"op", "attr"}, {"h", element->handle()}, {"name", std::string(name)}});
  if (!value) return std::nullopt;
  return decode(*value, *element);
}

void AtspiAccessibility::set_attribute(const AxRef& ref, std::string_view name, const AxValue& value) {
  const WorkerElement* element = element_of(ref);
  if (!element) return;
  const bool* flag = std::get_if<bool>(&value);
  if (name == "AXFrontmost") {
    // Only true has an effect; false neither deactivates the application nor, below, takes the
    // focus away.
    if (flag && *flag) m_session.activate(element->pid());
    return;
  }
  if (name == "AXFocused") {
    if (flag && *flag) element->worker().call(WorkerMessage{{"op", "focus"}, {"h", element->handle()}});
    return;
  }
  if (name == "AXValue") {
    if (const auto* text = std::get_if<std::string>(&value)) set_text(ref, *text);
  }
}

void AtspiAccessibility::press_escape_if_front(std::int32_t pid) {
  // Escape is a key, and keys reach whichever application is in front.
  auto front = m_session.frontmost_pid();
  // An unknown front process counts as a different one, so no key is sent.
  if (!front || *front != pid) return;
  if (m_session.key(XK_Escape, true, false)) m_session.key(XK_Escape, false, false);
}

void AtspiAccessibility::perform(const AxRef& ref, std::string_view action) {
  const WorkerElement* element = element_of(ref);
  if (!element) return;
  if (action == "AXCancel") {
    press_escape_if_front(element->pid());
    return;
  }
  if (action == "AXPress") element->worker().call(WorkerMessage{{"op", "press"}, {"h", element->handle()}});
}

std::optional<std::int32_t> AtspiAccessibility::pid_at(double x, double y) {
  // Rounds to the nearest pixel, halves away from zero: 10.5 becomes 11 and -10.5 becomes -11.
  return m_session.pid_at(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

// Unlike trusted(), this starts the worker when none is running.
bool AtspiAccessibility::can_set_text() { return m_session.has_xtest() && worker() != nullptr; }

bool AtspiAccessibility::set_text(const AxRef& ref, const std::string& text) {
  const WorkerElement* element = element_of(ref);
  if (!element) return false;
  auto done = element->worker().call(WorkerMessage{{"op", "set"}, {"h", element->handle()}, {"text", text}});
  // Only a reply of boolean true is success; no reply, or one of another type, is reported as
  // false.
  return done && done->is_boolean() && done->get<bool>();
}

}  // namespace glyphary
