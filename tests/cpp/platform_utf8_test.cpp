// The one UTF-8 rule: what is written in is read back, at every length boundary, and UTF-16 in
// and out of it replaces what is not a character.
#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"

namespace glyphary {
namespace {

TEST(Utf8, CodePointsRoundTripAcrossEveryLengthBoundary) {
  const char32_t points[] = {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0x4E2D, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
  std::string text;
  for (char32_t c : points) append_utf8(text, c);
  ASSERT_TRUE(is_valid_utf8(text));
  EXPECT_EQ(text.substr(1, 4), "\x7f\xc2\x80\xdf");
  std::size_t at = 0;
  for (char32_t c : points) {
    ASSERT_LT(at, text.size());
    EXPECT_EQ(next_code_point(text, at), c);
  }
  EXPECT_EQ(at, text.size());
}

TEST(Utf8, LossyTextKeepsValidTextAndReplacesWhatACStringCannotCarry) {
  const std::pair<std::string, std::string> cases[] = {
      {"中文字体.ttf", "中文字体.ttf"},
      {"ok \xff\xfe end", "ok \uFFFD\uFFFD end"},
      {std::string("a\0b", 3), "a\uFFFDb"},
      {"\xe4\xb8", "\uFFFD\uFFFD"},
      {"", ""},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(lossy_utf8(bytes), text) << bytes;
}

TEST(Utf16, EachBadByteOrLoneSurrogateBecomesOneReplacementCharacter) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case both_ways[] = {
      {"", u""},
      {std::string("A\0中", 5), std::u16string(u"A\0中", 3)},
      {"\x7f\xc2\x80\xef\xbf\xbf", u"\x7f\x80\xffff"},
      {"😀\U0010FFFF", u"\xD83D\xDE00\xDBFF\xDFFF"},
  };
  for (const Case& c : both_ways) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16);
    EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8);
  }
  const Case from_utf8[] = {
      {"ok \xff\xfe", u"ok \uFFFD\uFFFD"},
      {"\xe4\xb8" "A", u"\uFFFD\uFFFDA"},                // cut short
      {"\xc0\xaf\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},             // a surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},     // past U+10FFFF
  };
  for (const Case& c : from_utf8) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16);
  }
  const Case from_utf16[] = {
      {"\uFFFDA", std::u16string{char16_t(0xD83D), u'A'}},         // a high surrogate without its low half
      {"\uFFFD\uFFFD", std::u16string{char16_t(0xD83D), char16_t(0xD83D)}},
      {"A\uFFFD", std::u16string{u'A', char16_t(0xDE00)}},         // a low half alone
      {"\uFFFD😀", std::u16string{char16_t(0xDE00), char16_t(0xD83D), char16_t(0xDE00)}},
      {"\uFFFD", std::u16string{char16_t(0xDBFF)}},                // cut short
      {"\uFFFD\U00010000", std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}},
      {"\uFFFD\uFFFD", std::u16string{char16_t(0xDC00), char16_t(0xD800)}},  // halves in the wrong order
  };
  for (const Case& c : from_utf16) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8);
  }
}

TEST(Utf8, TextInAnotherCharsetIsConvertedOrRefusedWhole) {
  // 宋体 in GB 2312 and 新細明體 in Big5, with a single-byte character between.
  EXPECT_EQ(utf8_from_charset("\xcb\xce" "A" "\xcc\xe5", "GB18030"), "宋A体");
  EXPECT_EQ(utf8_from_charset("\xb7\x73\xb2\xd3\xa9\xfa\xc5\xe9", "BIG5"), "新細明體");
  EXPECT_EQ(utf8_from_charset(std::string("\0A", 2), "GB18030"), std::string("\0A", 2));
  EXPECT_EQ(utf8_from_charset("", "GB18030"), "");
  EXPECT_EQ(utf8_from_charset("\xcb", "GB18030"), std::nullopt) << "a lead byte at the end";
  EXPECT_EQ(utf8_from_charset("\xff\xff", "BIG5"), std::nullopt);
  EXPECT_EQ(utf8_from_charset("abc", "NO-SUCH-CODE"), std::nullopt);
}

}  // namespace
}  // namespace glyphary
