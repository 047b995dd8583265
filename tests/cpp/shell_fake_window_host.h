#pragma once
// Window `main` on paper: records every window call in order and lets the test play the main
// thread for what other threads post.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "shell/window_host.h"

namespace glyphary {

class FakeWindowHost final : public WindowHost {
 public:
  // Left alive on purpose: the activation threads that show starts post to it after the test's
  // own calls have returned.
  static FakeWindowHost& make() { return *new FakeWindowHost(); }

  bool window = true;
  std::expected<bool, std::string> visible = true;
  std::expected<bool, std::string> minimized = false;
  std::expected<bool, std::string> focused = false;
  std::vector<std::string> calls;
  std::vector<int> exits;

  bool post_to_main(std::function<void()> task) override {
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(task));
    m_ready.notify_all();
    return true;
  }
  void request_exit(int code) override { exits.push_back(code); }
  bool has_main_window() override { return window; }
  std::expected<bool, std::string> main_window_visible() override { return visible; }
  std::expected<bool, std::string> main_window_minimized() override { return minimized; }
  std::expected<bool, std::string> main_window_focused() override { return focused; }
  void show_main_window_now() override { calls.push_back("show"); }
  void unminimize_main_window() override { calls.push_back("unminimize"); }
  void focus_main_window_now() override { calls.push_back("focus"); }
  void hide_main_window_now() override { calls.push_back("hide"); }
  void set_activation_policy(ActivationPolicy policy) override {
    calls.push_back(policy == ActivationPolicy::Regular ? "regular" : "accessory");
  }
  void activate_app() override { calls.push_back("activate"); }

  // Runs the next posted task here, as the main thread would; false when none came in time.
  bool run_posted(std::chrono::seconds patience = std::chrono::seconds(10)) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      if (!m_ready.wait_for(lock, patience, [this] { return !m_posted.empty(); })) return false;
      task = std::move(m_posted.front());
      m_posted.pop_front();
    }
    task();
    return true;
  }

 private:
  FakeWindowHost() = default;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::function<void()>> m_posted;
};

}  // namespace glyphary
