// The tray through the real GTK objects on an X server of the test's own (Xvfb): its menu items
// and the X-tray fallback's click reach a real window. Skipped when no X server can be started.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/tray_icon.h"
#include "own_x_server.h"
#include "native/flags.h"
#include "shell/menu_events.h"
#include "shell/tray_emblem.h"
#include "shell/window_host.h"

namespace glyphary {
namespace {

// Window `main` as a bare GTK window: the tray needs no web view.
class GtkWindowHost final : public WindowHost {
 public:
  // Left alive on purpose: the activation thread of a show posts to it later.
  static GtkWindowHost& make() { return *new GtkWindowHost(); }

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  std::vector<int> exits;

  bool post_to_main(std::function<void()> task) override {
    auto* owned = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return true;
  }
  void request_exit(int code) override { exits.push_back(code); }
  bool has_main_window() override { return true; }
  std::expected<bool, std::string> main_window_visible() override { return gtk_widget_get_visible(GTK_WIDGET(window)); }
  std::expected<bool, std::string> main_window_minimized() override { return false; }
  std::expected<bool, std::string> main_window_focused() override { return gtk_window_is_active(window); }
  void show_main_window_now() override { gtk_widget_show(GTK_WIDGET(window)); }
  void unminimize_main_window() override { gtk_window_deiconify(window); }
  void focus_main_window_now() override { gtk_window_present(window); }
  void hide_main_window_now() override { gtk_widget_hide(GTK_WIDGET(window)); }
  void set_activation_policy(ActivationPolicy) override {}
  void activate_app() override { gtk_window_present(window); }

 private:
  GtkWindowHost() { gtk_window_set_title(window, "Glyphary"); }
};

GtkMenuItem* item_labelled(GtkMenu* menu, const std::string& label) {
  GtkMenuItem* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* it = children; it; it = it->next) {
    if (!GTK_IS_MENU_ITEM(it->data) || GTK_IS_SEPARATOR_MENU_ITEM(it->data)) continue;
    const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(it->data));
    if (text && label == text) found = GTK_MENU_ITEM(it->data);
  }
  g_list_free(children);
  return found;
}

class TrayGtk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!start_own_x_server()) return;
    // No session bus: no status-notifier host, so the indicator falls back to the X tray.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string runtime = std::filesystem::temp_directory_path() / "glyphary-tray-test-XXXXXX";
    if (!mkdtemp(runtime.data())) return;
    s_runtime = runtime;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    s_ready = gtk_init_check(nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!s_runtime.empty()) std::filesystem::remove_all(s_runtime, ignored);
  }

  void SetUp() override {
    if (!s_ready) GTEST_SKIP() << "no X server could be started (Xvfb)";
    QUITTING = false;
  }
  void TearDown() override { QUITTING = false; }

  static inline bool s_ready = false;
  static inline std::string s_runtime;
};

TEST_F(TrayGtk, ShowAndQuitItemsReachTheWindowAndTheExit) {
  GtkWindowHost& host = GtkWindowHost::make();
  MenuEvents& events = *new MenuEvents();
  std::vector<std::string> seen;
  events.set_app_handler([&seen](const std::string& id) { seen.push_back(id); });
  auto tray = build_tray(host, events);
  ASSERT_TRUE(tray) << tray.error();
  ASSERT_NE(tray->menu, nullptr);
  GtkMenuItem* show = item_labelled(tray->menu, "显示Glyphary");
  GtkMenuItem* quit = item_labelled(tray->menu, "退出Glyphary");
  ASSERT_NE(show, nullptr);
  ASSERT_NE(quit, nullptr);

  ASSERT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(host.window)));
  gtk_menu_item_activate(show);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(host.window)));
  EXPECT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(host.window)); })) << "the window never mapped";
  EXPECT_FALSE(QUITTING);
  EXPECT_TRUE(host.exits.empty());

  gtk_menu_item_activate(quit);
  EXPECT_TRUE(QUITTING);
  EXPECT_EQ(host.exits, std::vector<int>{0});
  // Both menu handlers see both events.
  EXPECT_EQ(seen, (std::vector<std::string>{"show", "quit"}));
  // The activation the show started arrives on the main loop and finds the window still there.
  pump_until([] { return false; }, std::chrono::milliseconds(300));
}

TEST_F(TrayGtk, TheXTrayFallbackShowsTheWindowOnALeftButtonReleaseOnly) {
  GtkWindowHost& host = GtkWindowHost::make();
  MenuEvents& events = *new MenuEvents();
  auto tray = build_tray(host, events);
  ASSERT_TRUE(tray) << tray.error();
  AppIndicatorClass* klass = APP_INDICATOR_GET_CLASS(tray->indicator);
  ASSERT_NE(klass->fallback, nullptr);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkStatusIcon* icon = klass->fallback(tray->indicator);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(gtk_status_icon_get_visible(icon));

  auto send = [icon](GdkEventType type, guint button) {
    GdkEvent* event = gdk_event_new(type);
    event->button.button = button;
    gboolean handled = FALSE;
    g_signal_emit_by_name(icon, type == GDK_BUTTON_RELEASE ? "button-release-event" : "button-press-event",
                          &event->button, &handled);
    gdk_event_free(event);
  };
  send(GDK_BUTTON_PRESS, 1);
  send(GDK_BUTTON_RELEASE, 3);
  send(GDK_BUTTON_RELEASE, 2);
  pump_until([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(host.window))) << "only the left button's release shows";

  send(GDK_BUTTON_RELEASE, 1);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(host.window)));
  EXPECT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(host.window)); })) << "the window never mapped";
  EXPECT_TRUE(host.exits.empty());
  EXPECT_FALSE(QUITTING);
  klass->unfallback(tray->indicator, icon);
  G_GNUC_END_IGNORE_DEPRECATIONS
  pump_until([] { return false; }, std::chrono::milliseconds(300));
}

// The emblem must show on a dark panel as well as a light one, whatever the tray host does with it
// (an X tray draws it unchanged): over each panel colour, the pixels that stand out from the panel
// must span the whole silhouette, not vanish into a panel of the silhouette's own colour.
TEST(TrayEmblem, ShowsOnDarkAndLightPanels) {
  std::span<const unsigned char> png = tray_emblem_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(gdk_pixbuf_get_width(image), 36);
  ASSERT_EQ(gdk_pixbuf_get_height(image), 36);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(image));
  const guchar* pixels = gdk_pixbuf_get_pixels(image);
  const int stride = gdk_pixbuf_get_rowstride(image);

  struct Box {
    int left = 36, top = 36, right = -1, bottom = -1;
    void add(int x, int y) { left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y); }
    bool operator==(const Box&) const = default;
  };
  // Where the emblem is drawn (its soft rim left aside).
  Box drawn;
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 36; ++x)
      if (pixels[y * stride + x * 4 + 3] >= 128) drawn.add(x, y);
  ASSERT_GE(drawn.right, 0) << "an empty emblem";

  for (const int panel : {0x00, 0x2b, 0x80, 0xdd, 0xff}) {
    SCOPED_TRACE(panel);
    Box seen;
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 36; ++x) {
        const guchar* p = pixels + y * stride + x * 4;
        const double alpha = p[3] / 255.0;
        const double grey = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * alpha + panel * (1 - alpha);
        if (std::abs(grey - panel) >= 96) seen.add(x, y);
      }
    // A light outline around a dark silhouette: within two pixels of the emblem's edges either way.
    EXPECT_LE(std::abs(seen.left - drawn.left), 2);
    EXPECT_LE(std::abs(seen.top - drawn.top), 2);
    EXPECT_LE(std::abs(seen.right - drawn.right), 2);
    EXPECT_LE(std::abs(seen.bottom - drawn.bottom), 2);
  }
  g_object_unref(loader);
}

}  // namespace
}  // namespace glyphary
