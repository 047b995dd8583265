#pragma once
// Synthetic keyboard and mouse input through the XTest extension. The driver's virtual keys map to
// X keysyms (0 → a, 6 → z, 36 → Return) and the command flag to Control, the Linux accelerator.
// A key event that carries a text cannot be made: text goes in through the accessibility tree.
#include "platform/linux/x11_session.h"
#include "platform/synthetic_input.h"

namespace glyphary {

class XTestSyntheticInput final : public SyntheticInput {
 public:
  explicit XTestSyntheticInput(X11Session& session) : m_session(session) {}

  bool post_key(const KeyEvent& event) override;
  bool post_mouse(const MouseEvent& event) override;
  std::optional<PointerLocation> pointer() override;
  void warp_pointer(PointerLocation location) override;

 private:
  X11Session& m_session;
};

}  // namespace glyphary
