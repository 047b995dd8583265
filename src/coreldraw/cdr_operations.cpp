/*
 * Finds CorelDRAW's controls, brings its window forward, and takes edits back through its own Undo
 * command. An undo goes one edit at a time, checking before each key press that the process is in
 * front and that the Undo item names the expected edit. The shown state is a set of texts read
 * from the controls, which callers compare with an earlier one to tell whether anything has
 * changed since.
 */
#include "coreldraw/cdr_operations.h"

#include "coreldraw/cdr_messages.h"
#include "platform/platform_services.h"

namespace glyphary {

CdrDriver::CdrDriver(PlatformServices& platform)
    : m_kit(platform.accessibility, platform.input, platform.clock),
      m_activation(platform.activation),
      m_fonts(platform.font_facts) {}

std::expected<AxRef, std::string> CdrDriver::find_font_box(const AxRef& app, bool trial) {
  if (auto box = m_kit.find_by_identifier(app, FONT_BOX_ID)) return box;
  return std::unexpected(std::string(trial ? cdr_message::no_trial_selection : cdr_message::no_selection));
}

std::expected<CdrDriver::PanelFocusGuard, std::string> CdrDriver::bring_to_front(std::int32_t pid) {
  if (m_kit.pid_is_frontmost(pid)) return PanelFocusGuard(*this);
  m_activation.activate(pid);
  const auto start = m_kit.now();
  for (;;) {
    if (m_kit.pid_is_frontmost(pid)) {
      m_kit.sleep(Milliseconds(150));
      return PanelFocusGuard(*this);
    }
    // The deadline is tested after the front check, so one last look follows the final sleep.
    if (m_kit.now() - start > std::chrono::seconds(2)) return std::unexpected(std::string(cdr_message::not_in_front));
    m_kit.sleep(Milliseconds(50));
  }
}

void CdrDriver::refocus_panel() {
  AxRef self = m_kit.ax_app(m_activation.self_pid());
  m_kit.ax_set_attr(self, "AXFrontmost", true);
  m_kit.sleep(Milliseconds(150));
  if (!m_kit.ax_is_frontmost(self)) m_activation.activate_self();
}

// Works from the back of `edits`: for {family, style} the menu must first read "Undo Font Style",
// then "Undo Font". An entry goes only once its key is posted, so on false the list still holds
// what was not undone, and the caller takes its count from that.
bool CdrDriver::undo_edits(const AxRef& app, std::int32_t pid, std::vector<CdrEdit>& edits) {
  while (!edits.empty()) {
    // Only an Undo item naming this edit proves that nothing of the user's came after it.
    if (!m_kit.pid_is_frontmost(pid) || !undo_title_names(undo_item_title(app), edits.back())) return false;
    if (!m_kit.post_key(virtual_key::z, command_flag)) return false;
    edits.pop_back();
    m_kit.sleep(Milliseconds(250));
  }
  return true;
}

std::string CdrDriver::undo_item_title(const AxRef& app) {
  for (const AxRef& menu : m_kit.ax_children(m_kit.ax_element_attr(app, "AXMenuBar"))) {
    const std::string title = m_kit.ax_string_attr(menu, "AXTitle");
    if (title != "编辑" && title != "Edit") continue;
    for (const AxRef& item : m_kit.menu_items_of(menu)) {
      const std::string text = m_kit.ax_string_attr(item, "AXTitle");
      if (text.starts_with("撤销") || text.starts_with("Undo")) return text;
    }
    return {};
  }
  return {};
}

// The match is exact because "Undo Font" is also the beginning of "Undo Font Style"; a prefix test
// would take a style edit for a family edit.
bool undo_title_names(const std::string& title, CdrEdit edit) {
  switch (edit) {
    case CdrEdit::family:
      return title == "撤销字体" || title == "Undo Font";
    case CdrEdit::style:
      return title == "撤销字体样式" || title == "Undo Font Style";
  }
  return false;
}

// Without a font box there is no state at all, while a missing family field or style popup just
// reads as empty text.
std::optional<ShownState> CdrDriver::shown_state(const AxRef& app) {
  AxRef box = m_kit.find_by_identifier(app, FONT_BOX_ID);
  if (!box) return std::nullopt;
  return ShownState{
      .font_box = m_kit.ax_string_attr(box, "AXValue"),
      .family_field = m_kit.ax_string_attr(m_kit.find_by_identifier(app, FAMILY_FIELD_ID), "AXValue"),
      .style = m_kit.ax_string_attr(m_kit.find_by_identifier(app, STYLE_POPUP_ID), "AXValue"),
      .text_fields = m_kit.text_field_snapshot(app),
  };
}

}  // namespace glyphary
