#pragma once
// Font facts through fontconfig and FreeType, over the fonts this process may use: the system's,
// those switched on for the login session (the session font folder) and this process's own.
//
// Queries go to a private fontconfig configuration, built on first use and built again when the
// session folder's entries or the process-scope fonts change, so a font switched on a moment ago
// is found without waiting for fontconfig's own rescan interval. Names come from fontconfig's
// lists; the weight, the slant and the Han glyph from the font file itself through FreeType, since
// fontconfig's weight is a scale of its own. Thread-safe: one query at a time.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/font_facts.h"

struct _FcConfig;

namespace glyphary {

class FontconfigFontFacts final : public FontFacts {
 public:
  FontconfigFontFacts() = default;
  ~FontconfigFontFacts() override;
  FontconfigFontFacts(const FontconfigFontFacts&) = delete;
  FontconfigFontFacts& operator=(const FontconfigFontFacts&) = delete;

  std::optional<std::vector<std::string>> postscript_names() override;
  // Listed by name (fontconfig compares it ignoring case), then compared byte for byte.
  std::optional<CdrFontInfo> face_named(const std::string& ps) override;
  std::optional<CdrFontInfo> face_of_family(const std::string& family, const std::string& style) override;

  // How many times the private configuration has been built.
  std::uint64_t builds();

 private:
  // The configuration for the fonts as they are now. Called with m_mutex held.
  _FcConfig* config();

  std::mutex m_mutex;
  _FcConfig* m_config = nullptr;  // guarded by m_mutex
  std::string m_sources;          // what m_config was built from; guarded by m_mutex
  std::uint64_t m_builds = 0;     // guarded by m_mutex
};

// The user's languages as fontconfig tags ("zh-cn"), most wanted first: LANGUAGE's list, then the
// first of LC_ALL, LC_MESSAGES and LANG; encodings and modifiers dropped, "C" and "POSIX" skipped.
std::vector<std::string> user_language_tags();

// From a face's family names and their languages (the two lists side by side): the English one
// (else the first) and the one of the first user language that has one (else the English one).
struct FamilyNames {
  std::string family;
  std::string family_zh;
};
FamilyNames pick_family_names(const std::vector<std::string>& families, const std::vector<std::string>& languages,
                              const std::vector<std::string>& user_languages);

// The weight and slant from the raw bytes of an OS/2 table: usWeightClass (big-endian at 4) when
// the table has at least 6 bytes, else 400; fsSelection (at 62) bit 0 or 9 when it has at least 64.
struct Os2Facts {
  std::uint16_t weight = 400;
  bool italic = false;
};
Os2Facts os2_facts(const std::vector<unsigned char>& table);

}  // namespace glyphary
