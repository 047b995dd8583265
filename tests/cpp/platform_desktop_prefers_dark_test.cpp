// The desktop's colour scheme from its settings portal, on a private session bus: a dark scheme is
// seen through either read method, anything else is not dark, and a bus that never answers gives
// the start its answer by the deadline.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/desktop_prefers_dark.h"
#include "platform/unique_fd.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace glyphary {
namespace {

using std::chrono::steady_clock;

// Far more than a portal on an idle bus needs; it only bounds how long a failing case waits.
constexpr std::chrono::seconds kPatience{10};

// A private session bus; `portal` starts the test settings portal on it and waits until it owns
// its name.
class SettingsPortal : public ::testing::Test {
 protected:
  void SetUp() override {
    m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(m_bus);  // sets DBUS_SESSION_BUS_ADDRESS for the test and its children
  }
  void TearDown() override {
    stop_portal();
    g_test_dbus_down(m_bus);
    g_object_unref(m_bus);
  }

  bool portal(guint32 scheme, bool older) {
    stop_portal();
    const std::string program = std::string(GLYPHARY_BIN_DIR) + "/fake-settings-portal";
    const std::string value = std::to_string(scheme);
    const char* argv[] = {program.c_str(), value.c_str(), older ? "--older" : nullptr, nullptr};
    gint out = -1;
    // The bus's address is in the environment the child inherits.
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                  nullptr, &m_portal, nullptr, &out, nullptr, nullptr))
      return false;
    FILE* lines = fdopen(out, "r");
    char line[64] = {};
    const bool ready = std::fgets(line, sizeof line, lines) && std::string(line) == "ready\n";
    std::fclose(lines);
    return ready;
  }

 private:
  void stop_portal() {
    if (m_portal <= 0) return;
    ::kill(m_portal, SIGTERM);
    ::waitpid(m_portal, nullptr, 0);
    g_spawn_close_pid(m_portal);
    m_portal = 0;
  }

  GTestDBus* m_bus = nullptr;
  GPid m_portal = 0;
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
  EXPECT_FALSE(DesktopPrefersDark(steady_clock::now() + kPatience).get()) << "no portal on the bus";
  for (const Case& c : cases) {
    ASSERT_TRUE(portal(c.scheme, c.older)) << c.name;
    EXPECT_EQ(DesktopPrefersDark(steady_clock::now() + kPatience).get(), c.dark) << c.name;
  }
}

TEST(DesktopPrefersDark, NoBusIsNotDark) {
  test::TempFolder dir;
  const std::string none = "unix:path=" + (dir / "none");
  ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
  for (const char* address : {static_cast<const char*>(nullptr), none.c_str()}) {
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address);
    EXPECT_FALSE(DesktopPrefersDark(steady_clock::now() + kPatience).get());
  }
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
  const std::string address = "unix:path=" + path;
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
  EXPECT_FALSE(DesktopPrefersDark(steady_clock::now() + std::chrono::milliseconds(200)).get());
}

}  // namespace
}  // namespace glyphary
