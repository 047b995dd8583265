/*
 * Narrows the range from both ends by whole code points, then copies what is left. Text that is
 * empty or all white space gives an empty string.
 */
#include "automation/output_text.h"

#include <glib.h>

namespace glyphary {

std::string trim_white_space(std::string_view text) {
  // Expects valid UTF-8 (what lossy_utf8 gives).
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_prev_char(end);
    if (!g_unichar_isspace(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

}  // namespace glyphary
