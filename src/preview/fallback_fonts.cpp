#include "preview/fallback_fonts.h"

#include <fontconfig/fontconfig.h>

namespace glyphary {
namespace {

// Characters looked up are kept up to this many, then forgotten together; faces chosen for them
// up to this many, then further characters use plain sans-serif.
constexpr std::size_t kRememberedChars = 4096;
constexpr std::size_t kRememberedFaces = 64;

}  // namespace

FallbackFonts::~FallbackFonts() {
  if (m_config) FcConfigDestroy(m_config);
}

FcConfig* FallbackFonts::config() {
  // A configuration of our own: fonts the program activates or removes meanwhile change the
  // process's configuration, never this one, so no match races with them.
  std::call_once(m_loaded, [this] { m_config = FcInitLoadConfigAndFonts(); });
  return m_config;
}

std::optional<FallbackFace> FallbackFonts::match(std::optional<char32_t> c) {
  if (!config()) return std::nullopt;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (!pattern) return std::nullopt;
  if (c) {
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, *c);
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    FcCharSetDestroy(set);
  }
  FcConfigSubstitute(m_config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* font = FcFontMatch(m_config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!font) return std::nullopt;
  std::optional<FallbackFace> face;
  FcChar8* file = nullptr;
  int index = 0;
  FcCharSet* chars = nullptr;
  const bool has_char = !c || (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, *c));
  if (has_char && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file) {
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // The high bits name a variable font's instance; the face's default is drawn.
    face = FallbackFace{reinterpret_cast<const char*>(file), static_cast<unsigned>(index) & 0xFFFF};
  }
  FcPatternDestroy(font);
  return face;
}

std::optional<FallbackFace> FallbackFonts::sans_serif() {
  std::call_once(m_resolved, [this] { m_sans_serif = match(std::nullopt); });
  return m_sans_serif;
}

std::optional<FallbackFace> FallbackFonts::for_char(char32_t c) {
  auto plain = sans_serif();
  {
    std::lock_guard lock(m_mutex);
    if (auto known = m_chosen.find(c); known != m_chosen.end())
      return known->second < 0 ? plain : std::optional(m_faces[known->second]);
  }
  // Matched outside the lock: two threads asking for one character both match it, alike.
  auto face = match(c);
  std::lock_guard lock(m_mutex);
  if (m_chosen.size() >= kRememberedChars) m_chosen.clear();
  int chosen = -1;
  if (face) {
    for (std::size_t i = 0; i < m_faces.size() && chosen < 0; ++i)
      if (m_faces[i].path == face->path && m_faces[i].index == face->index) chosen = static_cast<int>(i);
    if (chosen < 0 && m_faces.size() < kRememberedFaces) {
      m_faces.push_back(*face);
      chosen = static_cast<int>(m_faces.size() - 1);
    }
  }
  m_chosen[c] = chosen;
  return chosen < 0 ? plain : std::optional(m_faces[chosen]);
}

}  // namespace glyphary
