/*
 * Plays an editor over a tree of fake nodes. Keys and presses arrive through callbacks, which
 * change the private state, at once for an undo and after a delay on the virtual clock for a
 * family or style. show_state then copies that state into the nodes a driver reads. Edits pass
 * through record before the state changes, so that undo can put the old value back. The callbacks
 * capture this, so the object must stay at its address while the desktop or clock can still call
 * them.
 */
#include "platform/fake/fake_coreldraw.h"

#include <map>

namespace glyphary {

FakeCorelDraw::FakeCorelDraw(FakeDesktop& desktop, VirtualClock& clock, std::int32_t pid, FakeCdrOptions options)
    : pid(pid), m_desktop(desktop), m_clock(clock), m_options(std::move(options)) {
  // has_han stays false, so with chinese_text set the family field shows the substitute from the
  // start, while the font box says Arial.
  m_families.push_back({"Arial", "Arial", false, {"常规", "粗体", "斜体", "粗斜体"}});
  app = desktop.add_application(pid);
  window = app->add("AXWindow");
  desktop.place_window({0, 0, 800, 600, pid});
  desktop.activation_delay[pid] = std::chrono::milliseconds(100);

  // The one node given a position and size here, so the one a click can focus: x from 100 up to
  // but not including 350, y from 50 up to 74.
  font_box = window->add("AXGroup")->add("AXComboBox");
  font_box->with("AXIdentifier", std::string("586a5b77-b365-445b-900a-1a6cc5302cbf"))
      ->with("AXPosition", AxPoint{100, 50})
      ->with("AXSize", AxSize{250, 24});
  family_field = window->add("AXTextField");
  family_field->with("AXIdentifier", std::string("f46490bb-71c4-22b4-45a3-8cdac8e81098"));
  family_field->shown = m_options.family_field;
  auto inspector = window->add("AXGroup");
  popup = inspector->add("AXPopUpButton");
  popup->with("AXIdentifier", std::string("64f4a4b9-d725-49c1-bc2a-715addb8856a"));
  popup->shown = m_options.inspector_open;
  popup->on_press = [this] { open_style_menu(); };
  fill_field = window->add("AXTextField");

  // The menu bar hangs on an attribute, not among the children, so a walk through AXChildren
  // doesn't meet it.
  auto menu_bar = std::make_shared<FakeNode>(pid, "AXMenuBar");
  app->attributes["AXMenuBar"] = AxRef(menu_bar);
  text_menu_item = menu_bar->add("AXMenuBarItem")->with("AXTitle", std::string("文本"))->add("AXMenu")->add("AXMenuItem");
  text_menu_item->with("AXTitle", std::string("Text"));
  undo_item = menu_bar->add("AXMenuBarItem")->with("AXTitle", std::string("编辑"))->add("AXMenu")->add("AXMenuItem");
  text_menu_item->on_press = [this] {
    if (!m_options.menu_opens_inspector) return;
    m_clock.after(m_options.inspector_delay, [this] { popup->shown = true; });
  };

  // The two entries chain A to B to C and end at the starting m_fill. Pushed directly, they leave
  // the log and the driver's edit count untouched.
  m_undo = {{"fill", "A", "B", true}, {"fill", "B", "C", true}};
  desktop.on_key(pid, [this](const KeyEvent& event, FakeNode* focused) {
    // Return counts only while the font box has the focus; Cmd+Z works with any focus.
    if (event.key == virtual_key::return_key && focused == font_box.get()) confirm_font_box();
    if (event.key == virtual_key::z && event.flags && (*event.flags & command_flag)) undo();
  });
  show_state();
}

const FakeCdrFamily* FakeCorelDraw::family_named(const std::string& name) const {
  for (const auto& family : m_families)
    if (family.family == name || family.family_zh == name) return &family;
  return nullptr;
}

// A known family takes over the selection after a moment; anything else is refused and the box
// goes back to what the selection has.
void FakeCorelDraw::confirm_font_box() {
  // The name is read when Return arrives, so typing during the delay doesn't change what is
  // confirmed.
  const std::string name = font_box->text("AXValue");
  m_clock.after(m_options.family_delay, [this, name] {
    if (family_named(name) && name != m_family) {
      record({"family", m_family, name, false});
      m_family = name;
    }
    show_state();
  });
}

void FakeCorelDraw::open_style_menu() {
  // Clears a menu left from an earlier press, so the popup never holds two.
  popup->remove_children();
  auto menu = popup->add("AXMenu");
  menu->on_cancel = [this] { popup->remove_children(); };
  const FakeCdrFamily* family = family_named(m_family);
  if (!family) return;
  for (const auto& title : family->styles) {
    auto item = menu->add("AXMenuItem");
    item->with("AXTitle", title);
    item->on_press = [this, title] {
      popup->remove_children();
      m_clock.after(m_options.style_delay, [this, title] {
        // Compared when the delay ends, against the style of that moment; choosing the current
        // style records no edit.
        if (!m_options.style_takes || title == m_style) return;
        record({"style", m_style, title, false});
        m_style = title;
        show_state();
      });
    };
  }
}

void FakeCorelDraw::show_state() {
  font_box->attributes["AXValue"] = m_family;
  const FakeCdrFamily* family = family_named(m_family);
  const bool substituted = m_options.chinese_text && family && !family->has_han;
  family_field->attributes["AXValue"] = substituted ? m_options.substitute : m_family;
  popup->attributes["AXValue"] = m_style;
  fill_field->attributes["AXValue"] = m_fill;
  // The Undo item names the newest edit as CorelDRAW does.
  static const std::map<std::string, std::string> actions = {
      {"family", "字体"}, {"style", "字体样式"}, {"fill", "填充"}, {"text", "键入"}};
  // at() throws for an unlisted kind, so a new kind of edit needs an entry in the map above.
  undo_item->attributes["AXTitle"] = "撤销" + (m_undo.empty() ? std::string() : actions.at(m_undo.back().what));
}

void FakeCorelDraw::record(Edit edit) {
  log.push_back((edit.by_user ? "user " : "edit ") + edit.what + " " + edit.after);
  if (!edit.by_user) ++m_driver_edits;
  m_undo.push_back(std::move(edit));
}

void FakeCorelDraw::user_edit(const std::string& fill) {
  record({"fill", m_fill, fill, true});
  m_fill = fill;
  show_state();
}

void FakeCorelDraw::user_types(const std::string& text) {
  record({"text", m_text, m_text + text, true});
  m_text += text;
  show_state();
}

// Restores the older value without calling record, so an undo can't itself be undone and the
// driver's edit count stays as it was. An empty stack is logged but not counted in m_undos.
void FakeCorelDraw::undo() {
  if (m_undo.empty()) {
    log.push_back("undo nothing");
    return;
  }
  Edit edit = m_undo.back();
  m_undo.pop_back();
  ++m_undos;
  log.push_back("undo " + edit.what + " " + edit.before);
  if (edit.what == "family") m_family = edit.before;
  if (edit.what == "style") m_style = edit.before;
  if (edit.what == "fill") m_fill = edit.before;
  if (edit.what == "text") m_text = edit.before;
  show_state();
}

}  // namespace glyphary
