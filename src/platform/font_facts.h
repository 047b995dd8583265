#pragma once
// The facts about an available font face that the CorelDRAW driver needs, from the platform's font
// manager (the fonts this process may use: system, session and process scope).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glyphary {

struct CdrFontInfo {
  std::string family;     // the family name
  std::string family_zh;  // the family name localized for the user's languages, else `family`
  // usWeightClass of OS/2 (400 without one or when shorter than 6 bytes); for a named instance of a
  // variable font, its wght coordinate.
  std::uint16_t weight = 400;
  bool italic = false;   // fsSelection bit 0 or 9 (OS/2 of 64 bytes or more)
  bool has_han = false;  // U+4E2D maps to a glyph other than 0
};

// Any thread: the font list is asked for while an apply runs.
class FontFacts {
 public:
  virtual ~FontFacts() = default;

  // Every available PostScript name in the manager's order; absent when the manager gives no list.
  virtual std::optional<std::vector<std::string>> postscript_names() = 0;
  // The face whose PostScript name is `ps` byte for byte; absent otherwise (never a fallback).
  virtual std::optional<CdrFontInfo> face_named(const std::string& ps) = 0;
  // The face the manager picks for `family` and, when not empty, `style`; absent when it picks none.
  // The caller checks the family it got.
  virtual std::optional<CdrFontInfo> face_of_family(const std::string& family, const std::string& style) = 0;
};

}  // namespace glyphary
