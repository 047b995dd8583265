#pragma once
// The Unicode bidirectional algorithm over one preview line (one paragraph): each character's
// embedding level, and the line's own direction, taken from its first strong character, so a
// Hebrew or Arabic text reads from the right and an English one from the left.
#include <cstdint>
#include <string>
#include <vector>

namespace glyphary {

struct BidiLevels {
  std::vector<std::uint8_t> levels;  // per character: even left to right, odd right to left
  // Per character: white space or a formatting mark, which at the end of the line takes the
  // line's own level (rule L1), wherever the line ends.
  std::vector<bool> spaces;
  bool rtl = false;  // the line's direction

  static BidiLevels of(const std::u32string& text);
};

}  // namespace glyphary
