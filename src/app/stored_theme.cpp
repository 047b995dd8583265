#include "app/stored_theme.h"

#include <fstream>
#include <iterator>

#include "native/json.h"

namespace glyphary {

ThemeChoice stored_theme(const std::string& file) {
  constexpr std::streamsize kLimit = 1 << 20;
  std::ifstream in(file, std::ios::binary);
  if (!in) return ThemeChoice::System;
  std::string text(kLimit + 1, '\0');
  in.read(text.data(), kLimit + 1);
  if (in.gcount() > kLimit) return ThemeChoice::System;
  text.resize(std::size_t(in.gcount()));
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  Json settings = Json::parse(text, nullptr, false);
  if (!settings.is_object()) return ThemeChoice::System;
  auto theme = settings.find("theme");
  if (theme == settings.end() || !theme->is_string()) return ThemeChoice::System;
  if (*theme == "light") return ThemeChoice::Light;
  if (*theme == "dark") return ThemeChoice::Dark;
  return ThemeChoice::System;
}

}  // namespace glyphary
