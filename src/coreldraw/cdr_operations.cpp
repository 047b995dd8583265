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

std::uint64_t CdrDriver::undo_times(std::int32_t pid, std::uint64_t n) {
  for (std::uint64_t pressed = 0; pressed < n; ++pressed) {
    if (!m_kit.pid_is_frontmost(pid) || !m_kit.post_key(virtual_key::z, command_flag)) return pressed;
    m_kit.sleep(Milliseconds(250));
  }
  return n;
}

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
