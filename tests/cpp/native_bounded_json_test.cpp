// Messages from outside are parsed with their nesting bounded: a value too deep to copy or print
// without overflowing the stack is refused whole, and whatever is within the bound parses as ever.
#include "native/bounded_json.h"

#include <gtest/gtest.h>

#include <string>


namespace glyphary {
namespace {

// A call {"m": "echo", "a": ...} whose `a` nests `depth` arrays, the innermost holding 1.
std::string call_nested(std::size_t depth) {
  return R"({"m":"echo","a":)" + std::string(depth, '[') + "1" + std::string(depth, ']') + "}";
}

std::string objects_nested(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"k":)";
  return text + "1" + std::string(depth, '}');
}

TEST(BoundedJson, RefusesNestingPastTheBoundWhole) {
  // The envelope is one level: `a` may nest one level less than the bound.
  const std::size_t room = kMaxJsonDepth - 1;
  struct Case {
    const char* name;
    std::string text;
    bool taken;
  };
  const Case cases[] = {
      {"just under", call_nested(room - 1), true},
      {"at the bound", call_nested(room), true},
      {"one past", call_nested(room + 1), false},
      {"objects one past", R"({"a":)" + objects_nested(room + 1) + "}", false},
      {"far past", call_nested(1000), false},
      {"a hundred thousand", call_nested(100000), false},
      {"past the bound, unclosed", std::string(100000, '['), false},
      {"brackets in a text", R"({"a":")" + std::string(100000, '[') + R"("})", true},
      {"not JSON", "{", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json parsed = parse_bounded_json(c.text);
    EXPECT_EQ(!parsed.is_discarded(), c.taken);
    if (c.taken) EXPECT_EQ(parsed, Json::parse(c.text));
  }
}

}  // namespace
}  // namespace glyphary
