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

}  // namespace
}  // namespace glyphary
