#pragma once
// Edge docking's view of the GTK desktop: window `main`, the pointer and the monitors, read on the
// main thread in one call per tick; moves and the on-top state posted to it. The docking thread
// itself never touches GTK.
#include <atomic>

#include "shell/dock_window.h"

namespace glyphary {

class GtkShell;

class GtkDockWindow final : public DockWindow {
 public:
  explicit GtkDockWindow(GtkShell& shell) : m_shell(shell) {}

  std::optional<DockReading> read() override;
  void move(std::int32_t x, std::int32_t y) override;
  void apply_on_top() override;
  void emit(const Json& payload) override;
  Instant now() override { return std::chrono::steady_clock::now(); }
  void sleep(std::chrono::milliseconds duration) override;

  // Main thread. What `read` answers, read here and now.
  std::optional<DockReading> read_on_main();

 private:

  GtkShell& m_shell;
  bool m_warned = false;  // main thread
};

}  // namespace glyphary
