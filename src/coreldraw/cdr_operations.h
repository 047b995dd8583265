#pragma once
// The CorelDRAW-specific steps the apply and the try-font actions share: the font box, bringing
// CorelDRAW to the front and giving the focus back, undo, and what CorelDRAW shows.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coreldraw/ax_toolkit.h"
#include "coreldraw/trial_session.h"
#include "platform/app_activation.h"
#include "platform/font_facts.h"

namespace glyphary {

struct PlatformServices;

// CorelDRAW's controls, by accessibility identifier.
inline constexpr const char* FONT_BOX_ID = "586a5b77-b365-445b-900a-1a6cc5302cbf";
inline constexpr const char* STYLE_POPUP_ID = "64f4a4b9-d725-49c1-bc2a-715addb8856a";
inline constexpr const char* FAMILY_FIELD_ID = "f46490bb-71c4-22b4-45a3-8cdac8e81098";

// What CorelDRAW's Undo item reads while each edit of the driver is the newest: "撤销" or "Undo "
// followed by the action.
bool undo_title_names(const std::string& title, CdrEdit edit);

// The services one driver call works with.
class CdrDriver {
 public:
  explicit CdrDriver(PlatformServices& platform);

  AxToolkit& kit() { return m_kit; }
  FontFacts& fonts() { return m_fonts; }

  // Gives the keyboard focus back to this program when dropped, on every way out of an apply.
  class PanelFocusGuard {
   public:
    explicit PanelFocusGuard(CdrDriver& driver) : m_driver(&driver) {}
    PanelFocusGuard(PanelFocusGuard&& other) noexcept : m_driver(std::exchange(other.m_driver, nullptr)) {}
    PanelFocusGuard& operator=(PanelFocusGuard&&) = delete;
    ~PanelFocusGuard() {
      if (m_driver) m_driver->refocus_panel();
    }

   private:
    CdrDriver* m_driver;
  };

  // The font box, present while text is selected; else the no-selection message (its try-font
  // wording when `trial`).
  std::expected<AxRef, std::string> find_font_box(const AxRef& app, bool trial);
  // Brings CorelDRAW to the front within 2 s, else the not-in-front message.
  std::expected<PanelFocusGuard, std::string> bring_to_front(std::int32_t pid);
  void refocus_panel();
  // Takes back `edits` newest first with Cmd+Z, 250 ms apart, each only while CorelDRAW is in front
  // and its Edit menu's Undo item names that very edit; what is undone leaves `edits`. False when
  // one of them could not be taken back that way (nothing more is pressed).
  bool undo_edits(const AxRef& app, std::int32_t pid, std::vector<CdrEdit>& edits);
  // The title of the Undo item in CorelDRAW's Edit menu ("编辑" or "Edit"); empty when there is none.
  std::string undo_item_title(const AxRef& app);
  // What CorelDRAW shows now: the font box, the family field, the style popup and every text field;
  // nothing while no text is selected.
  std::optional<ShownState> shown_state(const AxRef& app);

 private:
  AxToolkit m_kit;
  AppActivation& m_activation;
  FontFacts& m_fonts;
};

}  // namespace glyphary
