/*
 * Reads and operates another application's interface through its accessibility tree and synthetic
 * input. The attribute readers turn a missing element, a missing attribute or an unexpected value
 * type into an empty result, and the tree searches, menu helpers and waits build on them without
 * error handling of their own. Typing joins these reads with clicks, key events and pauses on the
 * injected clock.
 */
#include "coreldraw/ax_toolkit.h"

#include <algorithm>

#include "platform/utf8.h"

namespace glyphary {

ValuePredicate value_equals(std::string name) {
  return [name = std::move(name)](const std::string& value) { return value == name; };
}
ValuePredicate value_differs(std::string name) {
  // An unreadable value arrives here as an empty string, so with a non-empty name the predicate
  // also holds for an element that cannot be read.
  return [name = std::move(name)](const std::string& value) { return value != name; };
}
ValuePredicate value_is_either(std::string first, std::string second) {
  return [first = std::move(first), second = std::move(second)](const std::string& value) {
    return value == first || value == second;
  };
}

std::optional<AxValue> AxToolkit::ax_attr(const AxRef& element, std::string_view name) {
  if (!element) return std::nullopt;
  return m_accessibility.attribute(element, name);
}

// Absent, non-text and truly empty values all come back as "", so callers cannot tell them apart.
std::string AxToolkit::ax_string_attr(const AxRef& element, std::string_view name) {
  auto value = ax_attr(element, name);
  if (!value) return {};
  if (auto* text = std::get_if<std::string>(&*value)) return *text;
  return {};
}

AxRef AxToolkit::ax_element_attr(const AxRef& element, std::string_view name) {
  auto value = ax_attr(element, name);
  if (!value) return nullptr;
  if (auto* other = std::get_if<AxRef>(&*value)) return *other;
  return nullptr;
}

void AxToolkit::ax_set_attr(const AxRef& element, std::string_view name, const AxValue& value) {
  if (element) m_accessibility.set_attribute(element, name, value);
}

void AxToolkit::ax_perform(const AxRef& element, std::string_view action) {
  if (element) m_accessibility.perform(element, action);
}

std::vector<AxRef> AxToolkit::ax_children(const AxRef& element) {
  auto value = ax_attr(element, "AXChildren");
  if (!value) return {};
  if (auto* list = std::get_if<std::vector<AxRef>>(&*value)) return *list;
  return {};
}

std::vector<std::string> AxToolkit::ax_titles(const std::vector<AxRef>& elements) {
  std::vector<std::string> titles;
  titles.reserve(elements.size());
  for (const auto& element : elements) titles.push_back(ax_string_attr(element, "AXTitle"));
  return titles;
}

static std::vector<AxRef> windows_of(AxToolkit& kit, const AxRef& app) {
  auto value = kit.ax_attr(app, "AXWindows");
  if (!value) return {};
  if (auto* list = std::get_if<std::vector<AxRef>>(&*value)) return *list;
  return {};
}

// Each window gets the full depth budget, and the first match in window order wins.
AxRef AxToolkit::find_by_identifier(const AxRef& app, std::string_view identifier) {
  for (const auto& window : windows_of(*this, app))
    if (auto hit = find_identifier_in(window, IDENTIFIER_DEPTH, identifier)) return hit;
  return nullptr;
}

AxRef AxToolkit::find_identifier_in(const AxRef& element, int depth, std::string_view identifier) {
  if (!element) return nullptr;
  // The identifier should not be empty: an element without one reads as "" and would match.
  if (ax_string_attr(element, "AXIdentifier") == identifier) return element;
  // Tested after the element itself, so a budget of 0 still checks this element but none of its
  // children.
  if (depth <= 0) return nullptr;
  for (const auto& child : ax_children(element))
    if (auto hit = find_identifier_in(child, depth - 1, identifier)) return hit;
  return nullptr;
}

std::vector<AxRef> AxToolkit::menu_items_of(const AxRef& element) {
  std::vector<AxRef> items;
  collect_menu_items(element, MENU_ITEM_DEPTH, items);
  return items;
}

void AxToolkit::collect_menu_items(const AxRef& element, int remaining, std::vector<AxRef>& items) {
  if (!element) return;
  // A match does not end the descent, so items of nested menus are collected too, each parent
  // before its children.
  if (ax_string_attr(element, "AXRole") == "AXMenuItem") items.push_back(element);
  if (remaining <= 0) return;
  for (const auto& child : ax_children(element)) collect_menu_items(child, remaining - 1, items);
}

Snapshot AxToolkit::text_field_snapshot(const AxRef& app) {
  Snapshot snapshot;
  for (const auto& window : windows_of(*this, app)) collect_text_values(window, 0, snapshot);
  return snapshot;
}

void AxToolkit::collect_text_values(const AxRef& element, int depth, Snapshot& snapshot) {
  // An unreadable value is stored as "", so each text field found keeps one place in the snapshot,
  // in tree order.
  if (ax_string_attr(element, "AXRole") == "AXTextField") snapshot.push_back(ax_string_attr(element, "AXValue"));
  // Depth counts upwards from 0 at the window; elements at the limit are still read, but not
  // entered.
  if (depth >= TEXT_FIELD_DEPTH) return;
  for (const auto& child : ax_children(element)) collect_text_values(child, depth + 1, snapshot);
}

AxRef AxToolkit::find_text_menu(const std::vector<AxRef>& elements) {
  for (const auto& element : elements) {
    const auto title = ax_string_attr(element, "AXTitle");
    // The whole title must match in Chinese or English; under another interface language nothing
    // is found.
    if (title == "文本" || title == "Text") return element;
  }
  return nullptr;
}

AxRef AxToolkit::find_text_item(const std::vector<AxRef>& elements) {
  for (const auto& element : elements) {
    const auto title = ax_string_attr(element, "AXTitle");
    if (title == "Text" || title == "文本") return element;
  }
  return nullptr;
}

void AxToolkit::close_menu(const std::vector<AxRef>& items) {
  if (items.empty()) return;
  // Only the first item's parent is cancelled, so the list should come from a single menu.
  if (AxRef menu = ax_element_attr(items.front(), "AXParent")) ax_perform(menu, "AXCancel");
}

bool AxToolkit::wait_for_value(const AxRef& element, const ValuePredicate& predicate, Milliseconds limit) {
  const auto start = m_clock.now();
  for (;;) {
    if (predicate(ax_string_attr(element, "AXValue"))) return true;
    // The value is tested before the time, so even a limit of 0 gives one test. With a limit of
    // 200 ms and instant reads, the tests fall at 0, 80, 160 and 240 ms.
    if (m_clock.now() - start > limit) return false;
    m_clock.sleep(Milliseconds(80));
  }
}

bool AxToolkit::post_key(std::uint16_t key, std::uint64_t flags) {
  for (bool down : {true, false}) {
    KeyEvent event{.key = key, .down = down};
    // With 0 the event keeps its default flags, whereas post_text sets them to 0 explicitly.
    if (flags != 0) event.flags = flags;
    if (!m_input.post_key(event)) return false;
    m_clock.sleep(Milliseconds(20));
  }
  return true;
}

bool AxToolkit::ax_is_frontmost(const AxRef& app) {
  auto value = ax_attr(app, "AXFrontmost");
  if (!value) return false;
  auto* flag = std::get_if<bool>(&*value);
  return flag && *flag;
}

// Selects the field's content with a triple click on a point where the field is not covered by
// another application's window; false when it cannot be hit or clicked.
bool AxToolkit::select_by_clicking(const AxRef& element, std::int32_t pid) {
  auto position = ax_attr(element, "AXPosition");
  auto size = ax_attr(element, "AXSize");
  if (!position || !size) return false;
  auto* top_left = std::get_if<AxPoint>(&*position);
  auto* extent = std::get_if<AxSize>(&*size);
  if (!top_left || !extent) return false;
  const double y = top_left->y + extent->height * 0.5;
  std::optional<double> hit_x;
  for (int j = 0; j <= 5 && !hit_x; ++j) {
    // Six points spread from 20 units inside the left edge to 30 short of the right: a width of
    // 150 gives offsets 20, 40, 60, 80, 100 and 120. At a width of 50 or less the spread is 0 and
    // all of them fall on offset 20.
    const double x = top_left->x + 20 + j * std::max(extent->width - 50, 0.0) / 5;
    // The system's hit test takes single-precision coordinates.
    auto owner = m_accessibility.pid_at(static_cast<float>(x), static_cast<float>(y));
    if (owner && *owner == pid) hit_x = x;
  }
  if (!hit_x) return false;
  const auto remembered = m_input.pointer();
  // The rising click state marks the three press and release pairs as one triple click rather than
  // three single ones.
  for (int click_state = 1; click_state <= 3; ++click_state) {
    for (bool down : {true, false}) {
      if (!m_input.post_mouse({.x = *hit_x, .y = y, .down = down, .click_state = click_state})) return false;
      m_clock.sleep(Milliseconds(15));
    }
  }
  // Gives the application time to handle the clicks before the pointer jumps back.
  m_clock.sleep(Milliseconds(120));
  if (remembered) m_input.warp_pointer(*remembered);
  return true;
}

bool AxToolkit::post_text(const std::string& text) {
  const auto units = utf8_to_utf16(text);
  for (bool down : {true, false}) {
    // The whole text travels on one key press and its release; the flags are cleared so that the
    // carrier key is not taken as a shortcut such as Command+A.
    if (!m_input.post_key({.key = virtual_key::a, .down = down, .flags = std::uint64_t{0}, .text = units})) return false;
    m_clock.sleep(Milliseconds(20));
  }
  return true;
}

// Keys land in whichever application is in front, so each key group goes out only after the
// target is seen in front; Return goes out only after the field shows exactly what was meant,
// since a garbled or cut name must never become the applied font.
TypeOutcome AxToolkit::type_into_field(const AxRef& element, std::int32_t pid, const std::string& text) {
  if (!pid_is_frontmost(pid)) return TypeOutcome::not_frontmost;
  if (m_accessibility.can_set_text()) {
    ax_set_attr(element, "AXFocused", true);
    m_clock.sleep(Milliseconds(80));
    m_accessibility.set_text(element, text);
  } else {
    // The triple click focuses the field and selects its content in one go; when it fails, focus
    // and Command+A do the same. The old content has to be selected, or the new text would be
    // added to it instead of replacing it.
    if (!select_by_clicking(element, pid)) {
      ax_set_attr(element, "AXFocused", true);
      m_clock.sleep(Milliseconds(80));
      if (!pid_is_frontmost(pid)) return TypeOutcome::not_frontmost;
      post_key(virtual_key::a, command_flag);
    }
    m_clock.sleep(Milliseconds(60));
    if (!pid_is_frontmost(pid)) return TypeOutcome::not_frontmost;
    // The result is not looked at here, because text that did not arrive shows up in the
    // comparison below.
    post_text(text);
  }
  m_clock.sleep(Milliseconds(60));
  // The comparison is exact, and a field that has not caught up after the pause also ends here,
  // with the text possibly in place but Return not sent.
  if (ax_string_attr(element, "AXValue") != text) return TypeOutcome::not_confirmed;
  if (!pid_is_frontmost(pid)) return TypeOutcome::not_frontmost;
  post_key(virtual_key::return_key, 0);
  return TypeOutcome::confirmed;
}

}  // namespace glyphary
