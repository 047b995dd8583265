#pragma once
// Stand-in until the XTest backend: no event can be made.
#include "platform/synthetic_input.h"

namespace glyphary {

class UnavailableSyntheticInput final : public SyntheticInput {
 public:
  bool post_key(const KeyEvent&) override { return false; }
  bool post_mouse(const MouseEvent&) override { return false; }
  std::optional<PointerLocation> pointer() override { return std::nullopt; }
  void warp_pointer(PointerLocation) override {}
};

}  // namespace glyphary
