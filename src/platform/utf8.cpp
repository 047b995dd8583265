/*
 * Checks UTF-8 and converts it to and from UTF-16, with GLib doing the repair of broken text and
 * the conversion from other character codes. sequence_length holds the rule for what is well
 * formed, and both is_valid_utf8 and utf8_to_utf16 rely on it. next_code_point and append_utf8
 * only move bits and check nothing, so their callers must pass valid input. The functions share no
 * state.
 */
#include "platform/utf8.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>

namespace glyphary {

namespace {

// The length of the well-formed sequence that starts at s[i] (of n bytes), or 0 when none does.
inline std::size_t sequence_length(const unsigned char* s, std::size_t i, std::size_t n) {
  const unsigned char c = s[i];
  if (c < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong forms
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused here, which also keeps the reads below
  // inside the buffer.
  if (i + length > n) return 0;
  if (s[i + 1] < low || s[i + 1] > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((s[i + k] & 0xC0) != 0x80) return 0;
  return length;
}

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Skip plain ASCII eight bytes at a time; most texts are mostly ASCII.
    while (i + 8 <= n) {
      std::uint64_t word;
      // Copied rather than read through a cast pointer, since s + i need not be aligned for a
      // 64-bit load.
      __builtin_memcpy(&word, s + i, 8);
      // The mask picks the top bit of each byte, so a non-zero result means some byte is not
      // ASCII, whatever the host's byte order. The slower check below then takes one character
      // before the fast loop is tried again.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    const std::size_t length = sequence_length(s, i, n);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  // A zero byte is replaced too: the result is also read as a C string.
  if (is_valid_utf8(bytes) && bytes.find('\0') == std::string_view::npos) return std::string(bytes);
  // The length is passed because a string_view need not end in a zero byte. GLib allocates the
  // result, which must go back through g_free.
  gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// The caller must keep `at` below text.size(), since the lead byte is read unchecked. E2 82 AC has
// two extra bytes and gives 2, then 0x82, then 0x20AC.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const std::size_t extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; k <= extra && at + k < text.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  at = std::min(at + 1 + extra, text.size());
  return c;
}

std::optional<std::string> utf8_from_charset(std::string_view bytes, const char* charset) {
  // Empty input succeeds before `charset` is looked at, so even an unknown name gives an empty
  // text here.
  if (bytes.empty()) return std::string();
  gsize written = 0;
  GError* error = nullptr;
  gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", charset, nullptr, &written, &error);
  if (!converted) {
    g_clear_error(&error);
    return std::nullopt;
  }
  // Built from the written length, so a zero byte inside the converted text does not cut it short.
  std::string out(converted, written);
  g_free(converted);
  return out;
}

// A surrogate passed in would be written as three ill-formed bytes, so utf16_to_utf8 replaces lone
// ones first. U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::u16string utf8_to_utf16(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::u16string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    // Tested first because next_code_point trusts its input. Only one byte is skipped, so a text
    // ending in E2 82 gives two replacement characters.
    if (sequence_length(s, i, bytes.size()) == 0) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    const char32_t c = next_code_point(bytes, i);
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten,
      // 0x200, give DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      // The increment consumes the low half, so the loop does not meet it again as a lone
      // surrogate. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
      continue;
    }
    append_utf8(out, is_high_surrogate(unit) || is_low_surrogate(unit) ? char32_t(0xFFFD) : unit);
  }
  return out;
}

}  // namespace glyphary
