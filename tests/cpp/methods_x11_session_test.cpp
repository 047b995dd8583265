// Docking and the global hotkey on a display that is not X11: refused with the same words, while
// turning either off still works.
#include <gtest/gtest.h>

#include "fake_native_context.h"
#include "method_rows.h"
#include "methods/inline_methods.h"
#include "native/context.h"
#include "native/flags.h"
#include "native/runtime.h"
#include "quiet_shell.h"

namespace glyphary {
namespace {

// A window system where nothing can grab keys or place windows (Wayland alone).
class WaylandShell final : public QuietShell {
 public:
  std::expected<void, std::string> replace_hotkey(const std::string& accel) override {
    replaced.push_back(accel);
    return {};
  }
  bool x11_session() const override { return false; }
  std::vector<std::string> replaced;
};

TEST(X11Session, DockingAndTheHotkeyAreRefusedOffX11AndCanStillBeTurnedOff) {
  Runtime runtime(1);
  WaylandShell shell;
  FakeNativeContext fakes(runtime, shell);
  NativeContext& context = fakes.context;
  const std::string refusal = "这个功能需要 X11 桌面会话，当前是 Wayland。";

  DOCK_ENABLED = false;
  auto dock_on = run_row(inline_methods(context), "dock", Json{{"on", true}});
  ASSERT_FALSE(dock_on);
  EXPECT_EQ(dock_on.error(), refusal);
  EXPECT_FALSE(DOCK_ENABLED.load());
  EXPECT_TRUE(run_row(inline_methods(context), "dock", Json{{"on", false}}));

  auto hotkey = run_row(inline_methods(context), "hotkey", Json{{"accel", "Alt+Super+KeyZ"}});
  ASSERT_FALSE(hotkey);
  EXPECT_EQ(hotkey.error(), refusal);
  EXPECT_TRUE(run_row(inline_methods(context), "hotkey", Json{{"accel", " "}}));
  EXPECT_EQ(shell.replaced, std::vector<std::string>{" "});
  DOCK_ENABLED = true;
}

}  // namespace
}  // namespace glyphary
