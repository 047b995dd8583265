#pragma once
// The last resort of the page's font stack, "sans-serif", as fontconfig resolves it: the face it
// matches, and for a character that face lacks, the sans-serif face fontconfig picks for it.
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace glyphary {

struct FallbackFace {
  std::string path;
  unsigned index = 0;  // the face's index in its file
};

class FallbackFonts {
 public:
  FallbackFonts() = default;
  ~FallbackFonts();
  FallbackFonts(const FallbackFonts&) = delete;
  FallbackFonts& operator=(const FallbackFonts&) = delete;

  // Any thread. The face "sans-serif" matches; none when fontconfig knows no font at all.
  std::optional<FallbackFace> sans_serif();
  // Any thread. The sans-serif face fontconfig chooses for `c`; the plain sans-serif match when
  // no font has it. Answers are remembered (a bounded number of them).
  std::optional<FallbackFace> for_char(char32_t c);

 private:
  // The configuration, loaded on first use (fontconfig reads every font then: no lock is held
  // across it); null when fontconfig cannot load one.
  FcConfig* config();
  std::optional<FallbackFace> match(std::optional<char32_t> c);

  std::once_flag m_loaded;
  FcConfig* m_config = nullptr;
  std::once_flag m_resolved;
  std::optional<FallbackFace> m_sans_serif;
  std::mutex m_mutex;  // guards what follows
  std::vector<FallbackFace> m_faces;          // distinct faces chosen for characters
  std::unordered_map<char32_t, int> m_chosen; // character -> index in m_faces, -1 for sans-serif
};

}  // namespace glyphary
