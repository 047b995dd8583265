// The session bus: found by one rule (the environment's address, else the user's own bus socket in
// the private runtime folder, never one started on demand), and given up at its deadline when it
// takes the connection and never answers.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/session_bus.h"
#include "platform/unique_fd.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

// A Unix socket listening at `path` that nobody ever accepts or reads: the kernel completes each
// connection from the backlog, as for a stopped bus daemon.
UniqueFd listening_socket(const std::string& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  EXPECT_EQ(::listen(fd.get(), 16), 0);
  return fd;
}

TEST(SessionBus, TheEnvironmentsAddressElseOurOwnSocketInThePrivateRuntimeFolder) {
  test::TempFolder temp;
  const std::string runtime = temp / "run time";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  const std::string socket = runtime + "/bus";
  UniqueFd bus = listening_socket(socket);
  const std::string own = "unix:path=" + temp.path() + "/run%20time/bus";

  ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.c_str());
  {
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/elsewhere");
    EXPECT_EQ(session_bus_address(), "unix:path=/elsewhere");
  }
  for (const char* unset_or_empty : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", unset_or_empty);
    EXPECT_EQ(session_bus_address(), own);

    // A runtime folder others may enter is not the private one.
    fs::permissions(runtime, fs::perms::owner_all | fs::perms::group_exec, fs::perm_options::replace);
    EXPECT_EQ(session_bus_address(), "");
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    {
      ScopedEnv relative("XDG_RUNTIME_DIR", "run");
      EXPECT_EQ(session_bus_address(), "");
    }
  }

  ScopedEnv no_address("DBUS_SESSION_BUS_ADDRESS", nullptr);
  // Not a socket of ours: a link to it, a plain file, another user's socket.
  fs::rename(socket, runtime + "/real-bus");
  fs::create_symlink(runtime + "/real-bus", socket);
  EXPECT_EQ(session_bus_address(), "");
  fs::remove(socket);
  std::ofstream(socket) << "";
  EXPECT_EQ(session_bus_address(), "");
  fs::remove(socket);
  fs::rename(runtime + "/real-bus", socket);
  if (::geteuid() == 0 && ::lchown(socket.c_str(), 65534, 65534) == 0) EXPECT_EQ(session_bus_address(), "");
}

TEST(SessionBus, ABusThatTakesTheConnectionAndNeverAnswersEndsTheCallAtItsDeadline) {
  test::TempFolder temp;
  const std::string socket = temp / "bus";
  UniqueFd bus = listening_socket(socket);
  ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str());
  GVariant* reply = call_session_bus({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "GetId", nullptr, nullptr},
                                     std::chrono::milliseconds(200));
  EXPECT_EQ(reply, nullptr);
}

// Silent is only a bus that takes the connection and then says nothing: one that answers, and one
// that is absent or refuses (which fails at once for everyone), are not.
TEST(SessionBus, SilentOnlyWhenItTakesTheConnectionAndNeverAnswers) {
  constexpr std::chrono::milliseconds kProbe{200};
  test::TempFolder temp;
  const std::string socket = temp / "bus";
  UniqueFd stuck = listening_socket(socket);
  const struct {
    std::string address;
    bool silent;
  } cases[] = {
      {"unix:path=" + socket, true},
      {"unix:path=" + temp / "nobody-listens", false},
      {"disabled:", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.address.c_str());
    EXPECT_EQ(session_bus_silent(kProbe), c.silent);
  }

  GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
  g_test_dbus_up(bus);  // sets DBUS_SESSION_BUS_ADDRESS
  // Far more than an idle bus needs: only a failing case waits this long.
  EXPECT_FALSE(session_bus_silent(std::chrono::milliseconds(30000)));
  g_test_dbus_down(bus);
  g_object_unref(bus);
}

}  // namespace
}  // namespace glyphary
