/*
 * Translates driver events into calls on the shared X11 session: keys become keysyms, and
 * fractional coordinates are rounded to whole pixels. Both post methods report false when nothing
 * could be sent.
 */
#include "platform/linux/xtest_synthetic_input.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <cmath>

namespace glyphary {
namespace {

unsigned long keysym_of(std::uint16_t key) {
  switch (key) {
    case virtual_key::a:
      return XK_a;
    case virtual_key::z:
      return XK_z;
    case virtual_key::return_key:
      return XK_Return;
  }
  // An unmapped key ends here, and post_key refuses it before touching the session.
  return NoSymbol;
}

}  // namespace

bool XTestSyntheticInput::post_key(const KeyEvent& event) {
  if (event.text) return false;
  unsigned long keysym = keysym_of(event.key);
  if (keysym == NoSymbol) return false;
  // Absent flags count as no Control.
  bool control = event.flags && (*event.flags & command_flag) != 0;
  return m_session.key(keysym, event.down, control);
}

bool XTestSyntheticInput::post_mouse(const MouseEvent& event) {
  // Rounds to the nearest pixel: 10.6 becomes 11, where a plain cast gives 10.
  return m_session.button(static_cast<int>(std::lround(event.x)), static_cast<int>(std::lround(event.y)), event.down);
}

std::optional<PointerLocation> XTestSyntheticInput::pointer() {
  auto at = m_session.pointer();
  if (!at) return std::nullopt;
  return PointerLocation{double(at->first), double(at->second)};
}

void XTestSyntheticInput::warp_pointer(PointerLocation location) {
  m_session.warp(static_cast<int>(std::lround(location.x)), static_cast<int>(std::lround(location.y)));
}

}  // namespace glyphary
