#pragma once
// CorelDRAW as the driver sees it, played on a FakeDesktop: a window with the font box (while text
// is selected), an optional family field, the Text inspector's style popup (or the "文本" menu that
// opens it), a fill field the user edits, and an undo stack that starts with two user edits, its
// newest named in the Edit menu's Undo item. Typed families and chosen styles show after a delay;
// Cmd+Z takes back the newest edit.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"

namespace glyphary {

// A family in CorelDRAW's font list and the entries its style popup lists.
struct FakeCdrFamily {
  std::string family;
  std::string family_zh;
  bool has_han = false;
  std::vector<std::string> styles;
};

struct FakeCdrOptions {
  bool family_field = true;
  bool inspector_open = true;  // the style popup is there from the start
  bool menu_opens_inspector = true;
  std::chrono::milliseconds inspector_delay{300};
  std::chrono::milliseconds family_delay{100};
  std::chrono::milliseconds style_delay{100};
  bool style_takes = true;     // a pressed style entry changes the style
  bool chinese_text = false;   // the selection holds Chinese characters
  std::string substitute = "苹方-简";  // what shows for Chinese characters a family lacks
};

class FakeCorelDraw {
 public:
  struct Edit {
    std::string what;  // "family", "style", "fill", "text"
    std::string before;
    std::string after;
    bool by_user;
  };

  FakeCorelDraw(FakeDesktop& desktop, VirtualClock& clock, std::int32_t pid, FakeCdrOptions options = {});

  void add_family(FakeCdrFamily family) { m_families.push_back(std::move(family)); }
  void select_text(bool selected) { font_box->shown = selected; }
  // The user changes the fill between the driver's calls: an edit of their own.
  void user_edit(const std::string& fill);
  // The user types into the selected text itself, which no field shows.
  void user_types(const std::string& text);

  std::string family() const { return m_family; }
  std::string style() const { return m_style; }
  std::string fill() const { return m_fill; }
  std::string text() const { return m_text; }
  const std::vector<Edit>& undo_stack() const { return m_undo; }
  std::size_t driver_edits() const { return m_driver_edits; }
  std::size_t undos() const { return m_undos; }
  // "edit family X", "undo style Y", "user fill Z", "undo nothing", in order.
  std::vector<std::string> log;

  std::int32_t pid;
  std::shared_ptr<FakeNode> app, window, font_box, family_field, popup, fill_field, text_menu_item, undo_item;

 private:
  void on_key(const KeyEvent& event, FakeNode* focused);
  void confirm_font_box();
  void open_style_menu();
  void show_state();
  void record(Edit edit);
  void undo();
  const FakeCdrFamily* family_named(const std::string& name) const;

  FakeDesktop& m_desktop;
  VirtualClock& m_clock;
  FakeCdrOptions m_options;
  std::vector<FakeCdrFamily> m_families;
  std::string m_family = "Arial";
  std::string m_style = "常规";
  std::string m_fill = "C";
  std::string m_text = "文字";
  std::vector<Edit> m_undo;
  std::size_t m_driver_edits = 0;
  std::size_t m_undos = 0;
};

}  // namespace glyphary
