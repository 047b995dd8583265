#pragma once
// Stand-in until the fontconfig backend: no font list and no face.
#include "platform/font_facts.h"

namespace glyphary {

class UnavailableFontFacts final : public FontFacts {
 public:
  std::optional<std::vector<std::string>> postscript_names() override { return std::nullopt; }
  std::optional<CdrFontInfo> face_named(const std::string&) override { return std::nullopt; }
  std::optional<CdrFontInfo> face_of_family(const std::string&, const std::string&) override { return std::nullopt; }
};

}  // namespace glyphary
