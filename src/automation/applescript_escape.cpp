/*
 * Escapes in a single pass, so an added backslash is never escaped again: say "a" becomes say
 * \"a\".
 */
#include "automation/applescript_escape.h"

namespace glyphary {

std::string applescript_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace glyphary
