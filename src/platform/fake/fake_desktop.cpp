/*
 * Routes accessibility calls, keys and clicks to trees of FakeNode, one for each application pid.
 * A click or AXFocused sets an application's focused node, and keys then go to the focus of
 * whichever application is in front. Delayed activation is queued on the virtual clock, so the
 * front application changes only as that clock runs. Calls are logged on arrival, even when they
 * have no effect.
 */
#include "platform/fake/fake_desktop.h"

#include "platform/utf8.h"

namespace glyphary {
namespace {

// Null for an empty reference or an element of another type; callers treat both as an element that
// isn't there.
FakeNode* as_node(const AxRef& element) { return dynamic_cast<FakeNode*>(element.get()); }

}  // namespace

std::shared_ptr<FakeNode> FakeNode::add(std::string role) {
  auto child = std::make_shared<FakeNode>(pid, std::move(role));
  // The link upward is weak, so parent and child don't keep each other alive. It needs this node
  // to be owned by a shared_ptr already, as otherwise the child gets an empty parent.
  child->parent = weak_from_this();
  children.push_back(child);
  return child;
}

// Empty both for a missing attribute and for one that holds something other than a string.
std::string FakeNode::text(const std::string& name) const {
  auto it = attributes.find(name);
  if (it == attributes.end()) return {};
  auto* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string();
}

FakeDesktop::FakeDesktop(VirtualClock& clock, std::int32_t self_pid) : m_clock(clock), m_self_pid(self_pid) {
  add_application(self_pid);
  m_frontmost = self_pid;
}

std::shared_ptr<FakeNode> FakeDesktop::add_application(std::int32_t pid) {
  auto app = std::make_shared<FakeNode>(pid, "AXApplication");
  m_apps[pid] = app;
  return app;
}

bool FakeDesktop::trusted(bool prompt) {
  trust_prompts.push_back(prompt);
  return is_trusted;
}

AxRef FakeDesktop::application(std::int32_t pid) {
  auto it = m_apps.find(pid);
  return it == m_apps.end() ? nullptr : it->second;
}

// Children, windows, the front state and the parent are worked out from the tree on each read;
// other names come from the stored attributes.
std::optional<AxValue> FakeDesktop::attribute(const AxRef& element, std::string_view name) {
  FakeNode* node = as_node(element);
  if (!node) return std::nullopt;
  const bool is_app = node->text("AXRole") == "AXApplication";
  if (name == "AXChildren" || (name == "AXWindows" && is_app)) {
    std::vector<AxRef> list;
    for (const auto& child : node->children)
      if (child->shown && (name == "AXChildren" || child->text("AXRole") == "AXWindow")) list.push_back(child);
    return list;
  }
  if (name == "AXFrontmost" && is_app) return m_frontmost == node->pid;
  if (name == "AXParent") {
    auto parent = node->parent.lock();
    if (!parent) return std::nullopt;
    return AxRef(parent);
  }
  // Noted before the lookup, so a read of a missing value counts too.
  if (name == "AXValue") node->value_reads.push_back(m_clock.now());
  auto it = node->attributes.find(name);
  if (it == node->attributes.end()) return std::nullopt;
  return it->second;
}

// AXFrontmost and AXFocused steer the desktop and are never stored as attributes; setting either
// to false does nothing.
void FakeDesktop::set_attribute(const AxRef& element, std::string_view name, const AxValue& value) {
  FakeNode* node = as_node(element);
  if (!node) return;
  const bool on = std::holds_alternative<bool>(value) && std::get<bool>(value);
  if (name == "AXFrontmost") {
    // Only this program can put itself in front this way.
    if (on && node->pid == m_self_pid) m_frontmost = m_self_pid;
    return;
  }
  if (name == "AXFocused") {
    if (on) {
      m_focus[node->pid] = node->weak_from_this();
      // New focus drops a pending select-all, so the next text is appended.
      m_selected_all.erase(node->pid);
    }
    return;
  }
  node->attributes[std::string(name)] = value;
}

void FakeDesktop::perform(const AxRef& element, std::string_view action) {
  FakeNode* node = as_node(element);
  if (!node) return;
  actions.push_back(std::string(action) + " " + node->text("AXTitle"));
  if (action == "AXPress" && node->on_press) node->on_press();
  if (action == "AXCancel" && node->on_cancel) node->on_cancel();
}

std::optional<std::int32_t> FakeDesktop::pid_at(double x, double y) {
  hit_tests.push_back({x, y});
  return window_owner(x, y);
}

// The stack runs from top to bottom, so the first match is the visible window. Right and bottom
// edges are outside: a window 800 wide at x 0 owns 799 but not 800.
std::optional<std::int32_t> FakeDesktop::window_owner(double x, double y) const {
  for (const auto& window : m_stack)
    if (x >= window.x && x < window.x + window.width && y >= window.y && y < window.y + window.height) return window.pid;
  return std::nullopt;
}

// Replaces the whole value whatever has the focus, and leaves a pending select-all in place.
bool FakeDesktop::set_text(const AxRef& element, const std::string& text) {
  FakeNode* node = as_node(element);
  if (!node) return false;
  node->attributes["AXValue"] = field_text(text);
  return true;
}

bool FakeDesktop::post_key(const KeyEvent& event) {
  keys.push_back({m_clock.now(), event, m_frontmost});
  // Key releases are recorded but change nothing, so a press and release act once.
  if (!event.down) return true;
  const std::int32_t pid = m_frontmost;
  const bool command = event.flags && (*event.flags & command_flag);
  // An event carrying text is typed and never reaches the application's handler, whatever its key.
  if (event.text) {
    type_text(pid, *event.text);
  } else if (event.key == virtual_key::a && command) {
    m_selected_all.insert(pid);
  } else if (auto handler = m_key_handlers.find(pid); handler != m_key_handlers.end()) {
    handler->second(event, focused(pid));
  }
  return true;
}

void FakeDesktop::type_text(std::int32_t pid, const std::u16string& units) {
  FakeNode* field = focused(pid);
  if (!field) return;
  const std::string typed = field_text(utf16_to_utf8(units));
  // With "Arial" in the field, typing "Bo" gives "Bo" after a select-all and "ArialBo" without
  // one. field_text alters just the typed part.
  const std::string value = m_selected_all.contains(pid) ? typed : field->text("AXValue") + typed;
  field->attributes["AXValue"] = value;
  m_selected_all.erase(pid);
}

// Searches children before the node itself, so the deepest match wins. A node without position or
// size can't be hit, but its children still can.
FakeNode* FakeDesktop::node_at(FakeNode& node, double x, double y) {
  for (const auto& child : node.children)
    if (child->shown)
      if (FakeNode* hit = node_at(*child, x, y)) return hit;
  auto position = node.attributes.find("AXPosition");
  auto size = node.attributes.find("AXSize");
  if (position == node.attributes.end() || size == node.attributes.end()) return nullptr;
  auto* at = std::get_if<AxPoint>(&position->second);
  auto* extent = std::get_if<AxSize>(&size->second);
  if (!at || !extent) return nullptr;
  const bool inside = x >= at->x && x < at->x + extent->width && y >= at->y && y < at->y + extent->height;
  return inside ? &node : nullptr;
}

bool FakeDesktop::post_mouse(const MouseEvent& event) {
  clicks.push_back({m_clock.now(), event});
  m_pointer = PointerLocation{event.x, event.y};
  if (!event.down) return true;
  auto owner = window_owner(event.x, event.y);
  if (!owner) return true;
  auto app = m_apps.find(*owner);
  if (app == m_apps.end()) return true;
  FakeNode* hit = node_at(*app->second, event.x, event.y);
  // A press that hits no node leaves the focus and the selection as they were.
  if (!hit) return true;
  m_focus[*owner] = hit->weak_from_this();
  // A triple click selects the whole field, so the next text replaces it; a lesser click cancels
  // that.
  if (event.click_state >= 3) m_selected_all.insert(*owner);
  else m_selected_all.erase(*owner);
  return true;
}

void FakeDesktop::activate(std::int32_t pid) {
  activations.push_back({m_clock.now(), pid});
  auto delay = activation_delay.find(pid);
  if (delay == activation_delay.end()) return;
  // The request is logged now, but the front application changes when the delay has passed: with
  // 100 ms, keys posted before then still go to the old one.
  m_clock.after(delay->second, [this, pid] { m_frontmost = pid; });
}

void FakeDesktop::activate_self() {
  activations.push_back({m_clock.now(), 0});
  m_frontmost = m_self_pid;
}

}  // namespace glyphary
