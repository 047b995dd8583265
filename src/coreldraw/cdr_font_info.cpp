/*
 * Looks a face up by exact PostScript name first and by the hint's family names second, so the
 * hint is read only when the name is empty or unknown. The substitute search runs through the same
 * lookup with a null hint, which leaves the PostScript name as its only way to match.
 */
#include "coreldraw/cdr_font_info.h"

namespace glyphary {

std::string font_not_enabled_message(const std::string& ps) { return "这台电脑上还没有启用这个字体（" + ps + "）。"; }

static std::string hint_text(const Json& hint, const char* member) {
  if (!hint.is_object()) return {};
  auto it = hint.find(member);
  return it != hint.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::expected<CdrFontInfo, std::string> resolve_font_info(FontFacts& facts, const std::string& ps, const Json& hint) {
  if (!ps.empty())
    if (auto info = facts.face_named(ps)) return *info;
  const std::string style = hint_text(hint, "style");
  for (const std::string& candidate : {hint_text(hint, "family"), hint_text(hint, "familyZh")}) {
    if (candidate.empty()) continue;
    // The style only steers which face comes back; any face of the right family is accepted.
    auto info = facts.face_of_family(candidate, style);
    // A face that carries the candidate under neither name is dropped, and the loop moves on from
    // "family" to "familyZh".
    if (info && (info->family == candidate || info->family_zh == candidate)) return *info;
  }
  return std::unexpected(font_not_enabled_message(ps));
}

std::optional<std::string> pick_substitute_family(FontFacts& facts, const std::string& family,
                                                  const std::string& family_zh) {
  for (const char* name : SUBSTITUTE_FONTS) {
    auto info = resolve_font_info(facts, name, Json());
    // Two spellings of one family must not pass as different, so the name to be typed is held
    // against both.
    if (info && info->family_zh != family && info->family_zh != family_zh) return info->family_zh;
  }
  return std::nullopt;
}

}  // namespace glyphary
