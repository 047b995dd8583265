// The one UTF-8 rule: what is written in is read back, at every length boundary.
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

TEST(Utf8, Utf16UnitsBecomeWellFormedText) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"Dé中\U0001F600", "Dé中\U0001F600"},
      {{0xD800, u'A', u'B'}, "\uFFFDAB"},
      {{u'A', 0xDC00}, "A\uFFFD"},
      {{0xDBFF}, "\uFFFD"},
      {{0xDC00, 0xD800}, "\uFFFD\uFFFD"},
      {{0xD800, 0xD800, 0xDC00}, "\uFFFD\U00010000"},
      {{u'a', 0, u'b'}, std::string("a\0b", 3)},
  };
  for (const auto& [units, text] : cases) {
    EXPECT_EQ(utf16_to_utf8(units), text);
    EXPECT_TRUE(is_valid_utf8(utf16_to_utf8(units)));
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
