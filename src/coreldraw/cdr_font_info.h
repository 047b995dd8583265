#pragma once
// The face the panel chose, found by its PostScript name or else by its font hint, and the
// substitute family the apply types when a family has to be applied again.
#include <array>
#include <expected>
#include <optional>
#include <string>

#include "native/json.h"
#include "platform/font_facts.h"

namespace glyphary {

// The candidates for the substitute family, in order: a Song-style and a sans-serif Chinese family,
// then the DejaVu families for a system without the Noto CJK fonts.
inline constexpr std::array<const char*, 4> SUBSTITUTE_FONTS = {"NotoSerifCJKsc-Regular", "NotoSansCJKsc-Regular",
                                                                "DejaVuSerif", "DejaVuSans"};

// The message for a face this computer has not enabled, `ps` in its placeholder.
std::string font_not_enabled_message(const std::string& ps);

// The face named `ps` exactly, else the face of the hint's `family` or `familyZh` (steered by its
// `style`) whose family name matches the candidate; else the not-enabled message. Only string members of an
// object hint count.
std::expected<CdrFontInfo, std::string> resolve_font_info(FontFacts& facts, const std::string& ps, const Json& hint);

// The localized family of the first substitute font that differs from both names, or nothing.
std::optional<std::string> pick_substitute_family(FontFacts& facts, const std::string& family,
                                                  const std::string& family_zh);

}  // namespace glyphary
