#include "preview/bidi_levels.h"

#include <fribidi.h>

namespace glyphary {

BidiLevels BidiLevels::of(const std::u32string& text) {
  BidiLevels out;
  out.levels.assign(text.size(), 0);
  out.spaces.assign(text.size(), false);
  if (text.empty()) return out;
  const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
  const auto length = static_cast<FriBidiStrIndex>(text.size());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  fribidi_get_bidi_types(chars, length, types.data());
  fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
  for (std::size_t i = 0; i < text.size(); ++i)
    out.spaces[i] = FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(types[i]) || FRIBIDI_IS_ISOLATE(types[i]);
  FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong character; left to right without one
  // Fails only when out of memory: the line stays left to right.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()) == 0) return out;
  out.rtl = FRIBIDI_IS_RTL(direction);
  for (std::size_t i = 0; i < text.size(); ++i) out.levels[i] = static_cast<std::uint8_t>(levels[i]);
  return out;
}

}  // namespace glyphary
