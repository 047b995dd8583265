// The two readings of "%XY": a path, where a broken escape names nothing, and a form value, where
// it stays as written and "+" is a space.
#include "platform/percent_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace glyphary {
namespace {

TEST(PercentDecoding, PathsAndFormValues) {
  struct Case {
    std::string text;
    std::optional<std::string> path;
    std::string form;
  };
  const Case cases[] = {
      {"", "", ""},
      {"/a%20b%25.ttf", "/a b%.ttf", "/a b%.ttf"},
      {"%e4%B8%ad", "中", "中"},
      {"a+b%2B", "a+b+", "a b+"},
      {"a%00b", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"%G0", std::nullopt, "%G0"},
      {"%0G", std::nullopt, "%0G"},
      {"%4", std::nullopt, "%4"},
      {"50%", std::nullopt, "50%"},
      {"%%41", std::nullopt, "%A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(percent_decoded(c.text), c.path);
    EXPECT_EQ(form_decoded(c.text), c.form);
  }
}

}  // namespace
}  // namespace glyphary
