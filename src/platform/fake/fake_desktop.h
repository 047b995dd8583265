#pragma once
// An in-process desktop for the CorelDRAW driver's tests: applications with accessibility trees,
// a front-most application, windows stacked on screen, and every key, click and activation logged
// with the virtual time it happened at. Text keys and select-all edit the focused field of the
// application in front; other keys go to that application's own handler.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/app_activation.h"
#include "platform/fake/virtual_clock.h"
#include "platform/synthetic_input.h"

namespace glyphary {

class FakeNode final : public AxElement, public std::enable_shared_from_this<FakeNode> {
 public:
  FakeNode(std::int32_t pid, std::string role) : pid(pid) { attributes["AXRole"] = std::move(role); }

  // Adds a shown child with `role` and returns it.
  std::shared_ptr<FakeNode> add(std::string role);
  std::shared_ptr<FakeNode> with(std::string name, AxValue value) {
    attributes[std::move(name)] = std::move(value);
    return shared_from_this();
  }
  std::string text(const std::string& name) const;
  void remove_children() { children.clear(); }

  std::int32_t pid;
  std::map<std::string, AxValue, std::less<>> attributes;
  std::vector<std::shared_ptr<FakeNode>> children;
  std::weak_ptr<FakeNode> parent;
  bool shown = true;  // a hidden node is in nobody's "AXChildren"
  std::function<void()> on_press;
  std::function<void()> on_cancel;
  std::vector<std::chrono::nanoseconds> value_reads;  // when "AXValue" was read
};

struct KeyRecord {
  std::chrono::nanoseconds at;
  KeyEvent event;
  std::int32_t receiver;  // the application in front when it was posted, 0 for none
};

struct ClickRecord {
  std::chrono::nanoseconds at;
  MouseEvent event;
};

struct ScreenWindow {
  double x, y, width, height;
  std::int32_t pid;
};

class FakeDesktop final : public Accessibility, public SyntheticInput, public AppActivation {
 public:
  explicit FakeDesktop(VirtualClock& clock, std::int32_t self_pid = 4242);

  // Accessibility
  bool trusted(bool prompt) override;
  AxRef application(std::int32_t pid) override;
  std::optional<AxValue> attribute(const AxRef& element, std::string_view name) override;
  void set_attribute(const AxRef& element, std::string_view name, const AxValue& value) override;
  void perform(const AxRef& element, std::string_view action) override;
  std::optional<std::int32_t> pid_at(double x, double y) override;
  bool can_set_text() override { return set_text_works; }
  bool set_text(const AxRef& element, const std::string& text) override;

  // SyntheticInput
  bool post_key(const KeyEvent& event) override;
  bool post_mouse(const MouseEvent& event) override;
  std::optional<PointerLocation> pointer() override { return m_pointer; }
  void warp_pointer(PointerLocation location) override { m_pointer = location; }

  // AppActivation
  void activate(std::int32_t pid) override;
  void activate_self() override;
  std::int32_t self_pid() override { return m_self_pid; }

  // The world.
  std::shared_ptr<FakeNode> add_application(std::int32_t pid);
  // Puts a window of `pid` on top of the others.
  void place_window(ScreenWindow window) { m_stack.insert(m_stack.begin(), window); }
  void set_frontmost(std::int32_t pid) { m_frontmost = pid; }
  std::int32_t frontmost() const { return m_frontmost; }
  // The application's keys other than text and select-all; it sees the focused node.
  void on_key(std::int32_t pid, std::function<void(const KeyEvent&, FakeNode* focused)> handler) {
    m_key_handlers[pid] = std::move(handler);
  }
  FakeNode* focused(std::int32_t pid) { return m_focus[pid].lock().get(); }

  bool is_trusted = true;
  bool set_text_works = false;
  // What a field shows for a text put into it, to play a field that garbles or cuts what it gets.
  std::function<std::string(const std::string&)> field_text = [](const std::string& text) { return text; };
  // How long an application takes to come to the front when asked; absent: it never comes.
  std::map<std::int32_t, std::chrono::nanoseconds> activation_delay;

  std::vector<KeyRecord> keys;
  std::vector<ClickRecord> clicks;
  std::vector<std::pair<std::chrono::nanoseconds, std::int32_t>> activations;  // 0 for this program
  std::vector<std::string> actions;                                             // "AXPress Text", ...
  std::vector<bool> trust_prompts;
  std::vector<AxPoint> hit_tests;

 private:
  FakeNode* node_at(FakeNode& node, double x, double y);
  std::optional<std::int32_t> window_owner(double x, double y) const;
  void type_text(std::int32_t pid, const std::u16string& units);

  VirtualClock& m_clock;
  std::int32_t m_self_pid;
  std::int32_t m_frontmost = 0;
  std::map<std::int32_t, std::shared_ptr<FakeNode>> m_apps;
  std::vector<ScreenWindow> m_stack;
  std::map<std::int32_t, std::weak_ptr<FakeNode>> m_focus;
  std::set<std::int32_t> m_selected_all;
  std::map<std::int32_t, std::function<void(const KeyEvent&, FakeNode*)>> m_key_handlers;
  std::optional<PointerLocation> m_pointer = PointerLocation{5, 5};
};

}  // namespace glyphary
