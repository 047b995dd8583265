/*
 * Answers each question by scanning the public table from the front, so earlier faces win.
 */
#include "platform/fake/fake_font_facts.h"

namespace glyphary {

std::optional<std::vector<std::string>> FakeFontFacts::postscript_names() {
  // No list at all is a different answer from an empty table, which gives an empty list.
  if (!has_list) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& face : faces) names.push_back(face.postscript_name);
  return names;
}

std::optional<CdrFontInfo> FakeFontFacts::face_named(const std::string& ps) {
  for (const auto& face : faces)
    if (face.postscript_name == ps) return face.info;
  return std::nullopt;
}

std::optional<CdrFontInfo> FakeFontFacts::face_of_family(const std::string& family, const std::string& style) {
  const FakeFace* first = nullptr;
  for (const auto& face : faces) {
    // Either family name matches. An exact style ends the search; otherwise the first match is
    // kept as the fallback.
    if (face.info.family != family && face.info.family_zh != family) continue;
    if (face.style == style) return face.info;
    if (!first) first = &face;
  }
  return first ? std::optional(first->info) : std::nullopt;
}

}  // namespace glyphary
