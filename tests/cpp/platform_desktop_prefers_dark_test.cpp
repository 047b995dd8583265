// The desktop's colour scheme from its settings portal, on a private session bus: a dark scheme is
// seen through either read method, anything else is not dark, and a bus that never answers gives
// the start its answer by the deadline.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/desktop_prefers_dark.h"
#include "platform/unique_fd.h"
#include "temp_folder.h"

namespace glyphary {
namespace {

using std::chrono::steady_clock;

// Far more than a portal on an idle bus needs; it only bounds how long a failing case waits.
constexpr std::chrono::seconds kPatience{10};

// A settings portal owning its bus name, served on a thread of its own. `scheme` is what it answers
// for the colour scheme; an older portal has only `Read`, which wraps the value once more.
class FakePortal {
 public:
  FakePortal(const std::string& address, guint32 scheme, bool older) : m_scheme(scheme), m_older(older) {
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    m_thread = std::thread([this, address] { serve(address); });
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return m_up.has_value(); });
  }
  ~FakePortal() {
    g_main_loop_quit(m_loop);
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
  }
  bool up() const { return m_up.value_or(false); }

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* args,
                      GDBusMethodInvocation* invocation, gpointer self) {
    auto* portal = static_cast<FakePortal*>(self);
    const char* space = nullptr;
    const char* key = nullptr;
    g_variant_get(args, "(&s&s)", &space, &key);
    if (std::strcmp(space, "org.freedesktop.appearance") != 0 || std::strcmp(key, "color-scheme") != 0) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such key");
      return;
    }
    GVariant* value = g_variant_new_uint32(portal->m_scheme);
    if (std::strcmp(method, "Read") == 0) value = g_variant_new_variant(value);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
  }

  void serve(const std::string& address) {
    g_main_context_push_thread_default(m_context);
    const char* xml = m_older ? R"(<node><interface name="org.freedesktop.portal.Settings">
        <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
      </interface></node>)"
                              : R"(<node><interface name="org.freedesktop.portal.Settings">
        <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
        <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
      </interface></node>)";
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    bool up = false;
    if (bus) {
      static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
      g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "RequestName",
                                                    g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u),
                                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (owned) {
        up = true;
        g_variant_unref(owned);
      }
    }
    {
      std::lock_guard lock(m_mutex);
      m_up = up;
      m_ready.notify_all();
    }
    if (up) g_main_loop_run(m_loop);
    if (bus) g_object_unref(bus);
    g_dbus_node_info_unref(info);
    g_main_context_pop_thread_default(m_context);
  }

  guint32 m_scheme;
  bool m_older;
  GMainContext* m_context;
  GMainLoop* m_loop;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::optional<bool> m_up;
};

class SettingsPortal : public ::testing::Test {
 protected:
  void SetUp() override {
    m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(m_bus);
    address = g_test_dbus_get_bus_address(m_bus);
  }
  void TearDown() override {
    g_test_dbus_down(m_bus);
    g_object_unref(m_bus);
  }
  std::string address;

 private:
  GTestDBus* m_bus = nullptr;
};

TEST_F(SettingsPortal, OnlyTheDarkSchemeIsDark) {
  struct Case {
    const char* name;
    guint32 scheme;
    bool older;
    bool dark;
  };
  const Case cases[] = {
      {"prefer dark", 1, false, true},
      {"prefer dark, an older portal with Read alone", 1, true, true},
      {"no preference", 0, false, false},
      {"prefer light", 2, false, false},
      {"a value the portal does not define", 7, false, false},
  };
  for (const Case& c : cases) {
    FakePortal portal(address, c.scheme, c.older);
    ASSERT_TRUE(portal.up()) << c.name;
    EXPECT_EQ(DesktopPrefersDark(address, steady_clock::now() + kPatience).get(), c.dark) << c.name;
  }
  EXPECT_FALSE(DesktopPrefersDark(address, steady_clock::now() + kPatience).get()) << "no portal on the bus";
}

TEST(DesktopPrefersDark, NoBusIsNotDark) {
  EXPECT_FALSE(DesktopPrefersDark("", steady_clock::now() + kPatience).get());
  test::TempFolder dir;
  EXPECT_FALSE(DesktopPrefersDark("unix:path=" + (dir / "none"), steady_clock::now() + kPatience).get());
}

// A wedged bus daemon: the kernel completes the connection from the listening socket's backlog and
// nothing ever answers. The answer still comes, at the deadline.
TEST(DesktopPrefersDark, BusThatNeverAnswersGivesUpAtTheDeadline) {
  test::TempFolder dir;
  const std::string path = dir / "bus";
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(listener);
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  std::strncpy(name.sun_path, path.c_str(), sizeof name.sun_path - 1);
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
  ASSERT_EQ(::listen(listener.get(), 8), 0);
  EXPECT_FALSE(DesktopPrefersDark("unix:path=" + path, steady_clock::now() + std::chrono::milliseconds(200)).get());
}

}  // namespace
}  // namespace glyphary
