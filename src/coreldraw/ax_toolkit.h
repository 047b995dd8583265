#pragma once
// The accessibility and synthetic-input toolkit the CorelDRAW driver reads and drives another
// application with. It knows nothing of CorelDRAW beyond the menu titles it looks for; a failing
// call yields an absent element, the empty text, an empty list or false, never an error.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"
#include "platform/clock.h"
#include "platform/synthetic_input.h"

namespace glyphary {

using Milliseconds = std::chrono::milliseconds;
using ValuePredicate = std::function<bool(const std::string&)>;

// Search depths below a window (a window is depth 0) and below a menu's element.
inline constexpr int IDENTIFIER_DEPTH = 18;
inline constexpr int TEXT_FIELD_DEPTH = 12;
inline constexpr int MENU_ITEM_DEPTH = 3;

ValuePredicate value_equals(std::string name);
ValuePredicate value_differs(std::string name);
ValuePredicate value_is_either(std::string first, std::string second);

// The values of every text field of an application, in tree order.
using Snapshot = std::vector<std::string>;

// How a text typed into a field ended.
enum class TypeOutcome {
  confirmed,      // the field read back exactly the text and Return was pressed
  not_confirmed,  // the field showed something else (garbled, cut): Return was not pressed
  not_frontmost,  // the application was not in front before a key group: nothing more was sent
};

class AxToolkit {
 public:
  AxToolkit(Accessibility& accessibility, SyntheticInput& input, Clock& clock)
      : m_accessibility(accessibility), m_input(input), m_clock(clock) {}

  bool ax_trusted(bool prompt) { return m_accessibility.trusted(prompt); }
  AxRef ax_app(std::int32_t pid) { return m_accessibility.application(pid); }
  std::optional<AxValue> ax_attr(const AxRef& element, std::string_view name);
  std::string ax_string_attr(const AxRef& element, std::string_view name);
  // The attribute when it is one element ("AXParent", "AXMenuBar"), else null.
  AxRef ax_element_attr(const AxRef& element, std::string_view name);
  void ax_set_attr(const AxRef& element, std::string_view name, const AxValue& value);
  void ax_perform(const AxRef& element, std::string_view action);
  std::vector<AxRef> ax_children(const AxRef& element);
  std::vector<std::string> ax_titles(const std::vector<AxRef>& elements);

  // The first element below the application's windows whose "AXIdentifier" is `identifier`.
  AxRef find_by_identifier(const AxRef& app, std::string_view identifier);
  AxRef find_identifier_in(const AxRef& element, int depth, std::string_view identifier);
  // The element itself and everything up to three levels below it whose role is "AXMenuItem".
  std::vector<AxRef> menu_items_of(const AxRef& element);
  Snapshot text_field_snapshot(const AxRef& app);
  // The first element titled "文本" or "Text" (the menu-bar item, then its menu item).
  AxRef find_text_menu(const std::vector<AxRef>& elements);
  AxRef find_text_item(const std::vector<AxRef>& elements);
  // Cancels the menu the items belong to; nothing for an empty list.
  void close_menu(const std::vector<AxRef>& items);

  // Polls the element's "AXValue" every 80 ms until `predicate` holds (true) or more than `limit`
  // has passed (false); the first read is immediate and a read after the limit still counts.
  bool wait_for_value(const AxRef& element, const ValuePredicate& predicate, Milliseconds limit);

  // A key-down and key-up of `key`, each followed by 20 ms; flags 0 leave the system's own flags.
  // False when an event cannot be made.
  bool post_key(std::uint16_t key, std::uint64_t flags);
  // Replaces a text field's content with `text` and confirms it with Return, only while process
  // `pid` is in front and only when the field reads back exactly `text`.
  TypeOutcome type_into_field(const AxRef& element, std::int32_t pid, const std::string& text);

  bool ax_is_frontmost(const AxRef& app);
  bool pid_is_frontmost(std::int32_t pid) { return ax_is_frontmost(ax_app(pid)); }

  void sleep(Milliseconds duration) { m_clock.sleep(duration); }
  std::chrono::nanoseconds now() { return m_clock.now(); }

 private:
  void collect_menu_items(const AxRef& element, int remaining, std::vector<AxRef>& items);
  void collect_text_values(const AxRef& element, int depth, Snapshot& snapshot);
  bool select_by_clicking(const AxRef& element, std::int32_t pid);
  bool post_text(const std::string& text);

  Accessibility& m_accessibility;
  SyntheticInput& m_input;
  Clock& m_clock;
};

}  // namespace glyphary
