// The AT-SPI, XTest and X11 backends against the simulated CorelDRAW on an X server of the test's own
// (Xvfb with openbox, a private session bus for the accessibility bus): the driver's attribute names
// over a real GTK tree, text set and read back, activation, the stacking-order hit test and the
// synthetic input the simulated program logs. Skipped when no X server can be started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/x11_app_activation.h"
#include "platform/linux/x11_session.h"
#include "platform/linux/xtest_synthetic_input.h"
#include "own_x_server.h"
#include "scoped_env.h"

namespace glyphary {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr const char* FONT_BOX_ID = "586a5b77-b365-445b-900a-1a6cc5302cbf";
constexpr const char* STYLE_POPUP_ID = "64f4a4b9-d725-49c1-bc2a-715addb8856a";
constexpr const char* FAMILY_FIELD_ID = "f46490bb-71c4-22b4-45a3-8cdac8e81098";

struct Child {
  pid_t pid = -1;
  int input = -1;   // its standard input, when piped
  int output = -1;  // its standard output, when piped
};

// Starts `argv` with standard input and output piped and standard error silenced (daemons it
// starts must not hold the test's own output open); it ends with this process.
Child spawn_child(const std::vector<std::string>& argv) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, 2), close(null);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  fcntl(in[1], F_SETFD, FD_CLOEXEC);
  fcntl(out[0], F_SETFD, FD_CLOEXEC);
  return {pid, in[1], out[0]};
}

std::string read_line(int fd, std::chrono::milliseconds limit = 20s) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + limit;
  char c;
  while (std::chrono::steady_clock::now() < end) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

// Closing its input ends a child that reads it (the bus session then takes its daemons down with
// it); whatever still runs after `grace` is terminated.
void stop_child(Child& child, std::chrono::milliseconds grace = 0ms) {
  if (child.input >= 0) close(child.input);
  if (child.pid > 0) {
    int status = 0;
    for (auto waited = 0ms; waited < grace && waitpid(child.pid, &status, WNOHANG) == 0; waited += 50ms)
      std::this_thread::sleep_for(50ms);
    if (waitpid(child.pid, &status, WNOHANG) == 0) {
      kill(child.pid, SIGTERM);
      waitpid(child.pid, nullptr, 0);
    }
  }
  if (child.output >= 0) close(child.output);
  child = {};
}

bool wait_for(const std::function<bool()>& test, std::chrono::milliseconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!test()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// One simulated CorelDRAW: its pid, its command channel and its log.
struct Simulated {
  Child child;
  std::int32_t pid = 0;
  std::string log_file;

  Json command(const std::string& text) {
    std::string line = text + "\n";
    if (write(child.input, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return nullptr;
    return Json::parse(read_line(child.output), nullptr, false);
  }
  std::vector<Json> log() const {
    std::vector<Json> lines;
    std::ifstream in(log_file);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line, nullptr, false));
    return lines;
  }
};

class AtspiBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The session lives in this process's environment for the suite; it is put back afterwards.
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                             "NO_AT_BRIDGE", "GDK_BACKEND"})
      s_saved.push_back(std::make_unique<ScopedEnv>(name, std::getenv(name)));
    s_dir = std::filesystem::temp_directory_path() / "glyphary-atspi-test-XXXXXX";
    if (!mkdtemp(s_dir.data())) return;
    setenv("HOME", s_dir.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", s_dir.c_str(), 1);
    if (!start_display()) return;
    s_window_manager = spawn_child({"openbox", "--sm-disable"});
    if (!wait_for([] { return window_manager_runs(); })) return;
    // DISPLAY is set before the bus starts, so the accessibility bus it launches publishes itself on X.
    unsetenv("AT_SPI_BUS_ADDRESS");
    unsetenv("NO_AT_BRIDGE");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    s_bus = spawn_child({"dbus-run-session", "--", "sh", "-c", "echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat"});
    std::string address = read_line(s_bus.output);
    if (address.empty()) return;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    s_ready = true;
  }
  static void TearDownTestSuite() {
    stop_child(s_bus, 3s);
    stop_child(s_window_manager);
    stop_child(s_display);
    std::error_code ignored;
    if (!s_dir.empty()) std::filesystem::remove_all(s_dir, ignored);
    s_dir.clear();
    s_ready = false;
    while (!s_saved.empty()) s_saved.pop_back();
  }

  static bool start_display() {
    s_display.pid = start_x_server("1024x768x24", false);
    return s_display.pid > 0;
  }

  static bool window_manager_runs() {
    return std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
  }

  void SetUp() override {
    if (!s_ready) GTEST_SKIP() << "no X server, window manager or session bus could be started";
  }
  void TearDown() override {
    for (auto& simulated : m_simulated) {
      simulated.command("quit");
      stop_child(simulated.child, 2s);
    }
  }

  Simulated& open_simulated(const Json& config) {
    Simulated& simulated = m_simulated.emplace_back();
    simulated.log_file = s_dir + "/simulated-" + std::to_string(m_simulated.size()) + ".log";
    Json full = config;
    full["log"] = simulated.log_file;
    const std::string config_file = simulated.log_file + ".json";
    std::ofstream(config_file) << full.dump();
    simulated.child = spawn_child({std::string(GLYPHARY_BIN_DIR) + "/simulated-coreldraw", config_file});
    Json ready = Json::parse(read_line(simulated.child.output), nullptr, false);
    if (ready.is_object()) simulated.pid = ready.value("pid", 0);
    return simulated;
  }

  // The application element once its tree has reached the registry.
  AxRef application_of(const Simulated& simulated) {
    AxRef app;
    wait_for([&] { return (app = m_accessibility.application(simulated.pid)) != nullptr; });
    return app;
  }

  std::string text(const AxRef& element, std::string_view name) {
    auto value = m_accessibility.attribute(element, name);
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    return text ? *text : std::string();
  }
  std::vector<AxRef> list(const AxRef& element, std::string_view name) {
    auto value = m_accessibility.attribute(element, name);
    const auto* items = value ? std::get_if<std::vector<AxRef>>(&*value) : nullptr;
    return items ? *items : std::vector<AxRef>{};
  }
  AxRef find(const AxRef& element, std::string_view id, int depth = 18) {
    if (text(element, "AXIdentifier") == id) return element;
    if (depth == 0) return nullptr;
    for (const auto& child : list(element, "AXChildren"))
      if (AxRef hit = find(child, id, depth - 1)) return hit;
    return nullptr;
  }
  AxRef titled(const std::vector<AxRef>& elements, std::string_view title) {
    for (const auto& element : elements)
      if (text(element, "AXTitle") == title) return element;
    return nullptr;
  }
  bool frontmost(const AxRef& app) {
    auto value = m_accessibility.attribute(app, "AXFrontmost");
    return value && std::get<bool>(*value);
  }
  std::pair<double, double> centre(const AxRef& element) {
    auto position = std::get<AxPoint>(*m_accessibility.attribute(element, "AXPosition"));
    auto size = std::get<AxSize>(*m_accessibility.attribute(element, "AXSize"));
    return {position.x + size.width / 2, position.y + size.height / 2};
  }

  static inline bool s_ready = false;
  static inline std::string s_dir;
  static inline Child s_display, s_window_manager, s_bus;
  static inline std::vector<std::unique_ptr<ScopedEnv>> s_saved;

  X11Session m_session;
  AtspiAccessibility m_accessibility{m_session};
  XTestSyntheticInput m_input{m_session};
  X11AppActivation m_activation{m_session};
  std::vector<Simulated> m_simulated;
};

TEST_F(AtspiBackend, TheDriversNamesReadTheGtkTree) {
  Simulated& simulated = open_simulated({{"familyField", true}, {"family", "DejaVu Sans"}});
  ASSERT_GT(simulated.pid, 0);
  EXPECT_TRUE(m_accessibility.trusted(false));
  EXPECT_TRUE(m_accessibility.can_set_text());
  AxRef app = application_of(simulated);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(m_accessibility.application(999999), nullptr);
  EXPECT_FALSE(list(app, "AXWindows").empty());
  EXPECT_FALSE(m_accessibility.attribute(app, "AXParent")) << "the application has no parent element";

  AxRef box = find(app, FONT_BOX_ID);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text(box, "AXRole"), "AXTextField");
  EXPECT_EQ(text(box, "AXValue"), "DejaVu Sans");
  EXPECT_NE(std::get<AxRef>(*m_accessibility.attribute(box, "AXParent")), nullptr);
  AxRef field = find(app, FAMILY_FIELD_ID);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(text(field, "AXValue"), "DejaVu Sans");

  // The popup's value is the entry it shows; its entries are menu items within three levels.
  AxRef popup = find(app, STYLE_POPUP_ID);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text(popup, "AXValue"), "常规");
  std::vector<std::string> entries;
  std::function<void(const AxRef&, int)> collect = [&](const AxRef& element, int left) {
    if (text(element, "AXRole") == "AXMenuItem") entries.push_back(text(element, "AXTitle"));
    if (left > 0)
      for (const auto& child : list(element, "AXChildren")) collect(child, left - 1);
  };
  collect(popup, 3);
  EXPECT_EQ(entries, (std::vector<std::string>{"常规", "粗体", "斜体", "粗斜体"}));

  // 文本 › Text: the menu-bar entry is not itself a menu item, so the first "Text"/"文本" item found
  // below it is the Text item.
  auto bar = m_accessibility.attribute(app, "AXMenuBar");
  ASSERT_TRUE(bar);
  AxRef text_menu = titled(list(std::get<AxRef>(*bar), "AXChildren"), "文本");
  ASSERT_NE(text_menu, nullptr);
  EXPECT_EQ(text(text_menu, "AXRole"), "AXMenuBarItem");
  AxRef text_item = titled(list(text_menu, "AXChildren"), "Text");
  ASSERT_NE(text_item, nullptr);
  EXPECT_EQ(text(text_item, "AXRole"), "AXMenuItem");
  m_accessibility.perform(text_item, "AXPress");
  EXPECT_TRUE(wait_for([&] {
    for (const auto& line : simulated.log())
      if (line.value("ev", "") == "menu") return true;
    return false;
  }));

  // Text goes in whole, CJK and beyond the BMP included, and reads back exactly.
  for (const std::string typed : {"文泉驿微米黑", "Noto 😀 Sans", ""}) {
    EXPECT_TRUE(m_accessibility.set_text(box, typed));
    EXPECT_EQ(text(box, "AXValue"), typed);
  }
}

TEST_F(AtspiBackend, ActivationHitTestAndInputReachTheFrontWindowOnly) {
  Simulated& first = open_simulated({{"familyField", true}});
  AxRef app = application_of(first);
  ASSERT_NE(app, nullptr);
  m_activation.activate(first.pid);
  ASSERT_TRUE(wait_for([&] { return frontmost(app); })) << "the window manager never activated it";

  AxRef field = find(app, FAMILY_FIELD_ID);
  ASSERT_NE(field, nullptr);
  auto [x, y] = centre(field);
  EXPECT_EQ(m_accessibility.pid_at(x, y), first.pid);

  // A click lands on the field; the pointer goes back where it was put.
  m_input.warp_pointer({5, 5});
  auto pointer = m_input.pointer();
  ASSERT_TRUE(pointer);
  EXPECT_EQ(std::pair(pointer->x, pointer->y), std::pair(5.0, 5.0));
  EXPECT_FALSE(std::get<bool>(*m_accessibility.attribute(field, "AXFocused")));
  ASSERT_TRUE(m_input.post_mouse({.x = x, .y = y, .down = true}));
  ASSERT_TRUE(m_input.post_mouse({.x = x, .y = y, .down = false}));
  EXPECT_TRUE(wait_for([&] { return std::get<bool>(*m_accessibility.attribute(field, "AXFocused")); }));

  // Command+Z arrives as Control+Z and undoes one step; a key carrying text cannot be made here.
  for (bool down : {true, false})
    ASSERT_TRUE(m_input.post_key({.key = virtual_key::z, .down = down, .flags = command_flag}));
  EXPECT_TRUE(wait_for([&] { return first.command("state").value("undo", -1) == 1; }));
  EXPECT_FALSE(m_input.post_key({.key = virtual_key::a, .flags = 0, .text = u"字"}));

  // A second window over the first: the hit test names the one on top, the first is no longer in
  // front, and a cancel meant for it sends no Escape into the other.
  Simulated& second = open_simulated({});
  AxRef other = application_of(second);
  ASSERT_NE(other, nullptr);
  m_activation.activate(second.pid);
  ASSERT_TRUE(wait_for([&] { return frontmost(other) && !frontmost(app); }));
  EXPECT_EQ(m_accessibility.pid_at(x, y), second.pid);
  m_accessibility.perform(field, "AXCancel");
  std::this_thread::sleep_for(300ms);
  for (const auto& line : second.log()) EXPECT_NE(line.value("key", ""), "Escape");
}

TEST(AtspiBackendWithoutDisplay, IsNotTrustedAndMakesNoEvent) {
  ScopedEnv no_display("DISPLAY", nullptr);
  X11Session session;
  AtspiAccessibility accessibility(session);
  XTestSyntheticInput input(session);
  EXPECT_FALSE(accessibility.trusted(false));
  EXPECT_FALSE(accessibility.can_set_text());
  EXPECT_EQ(accessibility.application(getpid()), nullptr);
  EXPECT_FALSE(accessibility.pid_at(10, 10));
  EXPECT_FALSE(input.post_key({.key = virtual_key::return_key}));
  EXPECT_FALSE(input.pointer());
}

}  // namespace
}  // namespace glyphary
