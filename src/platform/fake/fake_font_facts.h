#pragma once
// Font facts from a table of faces, in the order given.
#include <utility>
#include <vector>

#include "platform/font_facts.h"

namespace glyphary {

struct FakeFace {
  std::string postscript_name;
  std::string style;
  CdrFontInfo info;
};

class FakeFontFacts final : public FontFacts {
 public:
  explicit FakeFontFacts(std::vector<FakeFace> faces = {}) : faces(std::move(faces)) {}

  std::optional<std::vector<std::string>> postscript_names() override;
  std::optional<CdrFontInfo> face_named(const std::string& ps) override;
  // The first face of the family with `style`, else the family's first face.
  std::optional<CdrFontInfo> face_of_family(const std::string& family, const std::string& style) override;

  std::vector<FakeFace> faces;
  bool has_list = true;
};

}  // namespace glyphary
