#include "app/stored_theme.h"

#include "native/json.h"
#include "platform/regular_file.h"

namespace glyphary {

ThemeChoice stored_theme(const std::string& file) {
  constexpr std::size_t kLimit = 1 << 20;
  // Read before the window exists, on the main thread: a named pipe or a device in its place must
  // not hold the start, so only a regular file is read.
  std::optional<std::string> text = read_regular_file(file, kLimit);
  if (!text) return ThemeChoice::System;
  if (text->starts_with("\xEF\xBB\xBF")) text->erase(0, 3);
  Json settings = Json::parse(*text, nullptr, false);
  if (!settings.is_object()) return ThemeChoice::System;
  auto theme = settings.find("theme");
  if (theme == settings.end() || !theme->is_string()) return ThemeChoice::System;
  if (*theme == "light") return ThemeChoice::Light;
  if (*theme == "dark") return ThemeChoice::Dark;
  return ThemeChoice::System;
}

}  // namespace glyphary
