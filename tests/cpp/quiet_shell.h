#pragma once
// A Shell that answers as a plain X11 window system with nothing on screen: a task posted to the
// main thread runs at once on the caller, dialogs are cancelled and every request succeeds. Tests
// override what they watch.
#include <expected>
#include <functional>
#include <string>

#include "native/shell.h"

namespace glyphary {

class QuietShell : public Shell {
 public:
  bool post_to_main(std::function<void()> task) override {
    task();
    return true;
  }
  void request_exit(int) override {}
  bool has_main_window() override { return true; }
  void emit_native_event(const Json&) override {}
  std::expected<void, std::string> set_theme(ThemeChoice) override { return {}; }
  void set_keep_above(bool) override {}
  void run_dialog(const DialogRequest&, std::function<void(Json)> answer) override { answer(Json()); }
  std::expected<void, std::string> replace_hotkey(const std::string&) override { return {}; }
  bool x11_session() const override { return true; }
};

}  // namespace glyphary
