/*
 * Turns percent-encoded text into bytes, for both readings in one loop. The output is never
 * scanned again, so "%2541" gives "%41" and not "A".
 */
#include "platform/percent_decoding.h"

namespace glyphary {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class Form { Uri, WwwForm };

// Both readings in one pass: they differ only in "+" and in what a broken escape means.
std::optional<std::string> decoded(std::string_view text, Form form) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && form == Form::WwwForm) {
      out += ' ';
      continue;
    }
    if (c != '%') {
      out += c;
      continue;
    }
    // Both digits must lie inside the text: in "%4" i + 2 equals the size, so the escape counts as
    // broken. "%2F" gives 2 * 16 + 15 = 47, a slash.
    const int high = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      if (form == Form::Uri) return std::nullopt;
      out += c;
      continue;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<std::string> percent_decoded(std::string_view text) { return decoded(text, Form::Uri); }

// Only the Uri form returns nothing, so the dereference always has a value.
std::string form_decoded(std::string_view text) { return *decoded(text, Form::WwwForm); }

}  // namespace glyphary
