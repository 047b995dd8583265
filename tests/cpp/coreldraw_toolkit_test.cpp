// The toolkit the CorelDRAW driver reads and drives other applications with, on a fake desktop.
#include <gtest/gtest.h>

#include "coreldraw/ax_toolkit.h"
#include "coreldraw_world.h"

namespace glyphary {
namespace {

using std::chrono::milliseconds;

// Cuts each time down to whole milliseconds, so recorded reads can be compared with plain lists.
std::vector<milliseconds> in_ms(const std::vector<std::chrono::nanoseconds>& times) {
  std::vector<milliseconds> out;
  for (auto t : times) out.push_back(std::chrono::duration_cast<milliseconds>(t));
  return out;
}

TEST(CdrToolkit, WaitForValueReadsAtOnceThenEveryEightyMillisecondsUntilPastItsLimit) {
  CdrWorld world;
  AxToolkit& kit = world.driver.kit();
  auto field = world.corel.fill_field;

  // The fill field already holds "C", so the first read matches and no sleep is made.
  EXPECT_TRUE(kit.wait_for_value(field, value_equals("C"), milliseconds(300)));
  EXPECT_TRUE(world.clock.sleeps().empty());

  // Drops the read made by the call above. The virtual clock has not moved since the start, so the
  // next list begins at 0.
  field->value_reads.clear();
  // The limit does not cut the last wait short: at 240 there is still time left, so the kit sleeps
  // a full 80 more and reads once again at 320 before giving up.
  EXPECT_FALSE(kit.wait_for_value(field, value_equals("never"), milliseconds(300)));
  EXPECT_EQ(in_ms(field->value_reads),
            (std::vector<milliseconds>{milliseconds(0), milliseconds(80), milliseconds(160), milliseconds(240),
                                       milliseconds(320)}));
}

// A chain of `levels` groups below the window with the wanted element at its end.
std::shared_ptr<FakeNode> chain(FakeCorelDraw& corel, int levels) {
  // Zero levels give back the window itself.
  auto node = corel.window;
  for (int i = 0; i < levels; ++i) node = node->add("AXGroup");
  return node;
}

TEST(CdrToolkit, SearchesStopAtTheirDepths) {
  struct Row {
    int levels;
    bool identifier_found;
    bool text_field_found;
  };
  // Each limit is tested from both sides: text fields are found at 12 levels but not 13,
  // identifiers at 18 but not 19. Levels count from the window, although both searches start at
  // the application element.
  for (Row row : {Row{12, true, true}, Row{13, true, false}, Row{18, true, false}, Row{19, false, false}}) {
    SCOPED_TRACE(row.levels);
    CdrWorld world;
    AxToolkit& kit = world.driver.kit();
    // The field itself is the last level, so 12 levels means 11 groups with the field under them.
    auto deep = chain(world.corel, row.levels - 1);
    deep->add("AXTextField")->with("AXIdentifier", std::string("deep"))->with("AXValue", std::string("found"));
    EXPECT_EQ(kit.find_by_identifier(world.corel.app, "deep") != nullptr, row.identifier_found);
    const auto snapshot = kit.text_field_snapshot(world.corel.app);
    // Counting to exactly one also fails a search that reports the same field twice.
    EXPECT_EQ(std::count(snapshot.begin(), snapshot.end(), "found") == 1, row.text_field_found);
  }
}

TEST(CdrToolkit, TextFieldsInsideTextFieldsAndMenuItemsUpToThreeLevelsAreFound) {
  CdrWorld world;
  AxToolkit& kit = world.driver.kit();
  // The search must go on into an element it has already collected, or the inner field would be
  // missed.
  world.corel.fill_field->add("AXTextField")->with("AXValue", std::string("inner"));
  const auto snapshot = kit.text_field_snapshot(world.corel.app);
  EXPECT_NE(std::find(snapshot.begin(), snapshot.end(), "inner"), snapshot.end());

  auto top = std::make_shared<FakeNode>(CDR_PID, "AXMenuItem");
  top->with("AXTitle", std::string("0"));
  auto node = top;
  // Builds titles "1" to "4" nested under "0". The result holds the starting item and three levels
  // below it, so "4" is left out.
  for (int level = 1; level <= 4; ++level) {
    node = node->add("AXMenuItem");
    node->with("AXTitle", std::to_string(level));
  }
  EXPECT_EQ(kit.ax_titles(kit.menu_items_of(top)), (std::vector<std::string>{"0", "1", "2", "3"}));
  // Closing an empty menu must send no action to any application.
  kit.close_menu({});
  EXPECT_TRUE(world.desktop.actions.empty());
}

// The font box sits at left 100, 250 wide, 24 high at top 50.
TEST(CdrToolkit, TypingClicksTheFirstUncoveredHitPointElseFocusesAndSelectsAll) {
  struct Row {
    const char* name;
    double field_width;
    double cover_right;  // another application's window covers x below this
    std::vector<double> tried;
    bool clicked;
  };
  // Points start 20 in from the left edge and step by 40: 100 + 20 = 120, then 160, up to 320. A
  // cover reaching 170 hides 120 and 160, so 200 is clicked. In a field 40 wide, all six tries
  // stay at 120 instead of leaving the field. The height is the middle of the box, 50 + 24 / 2 =
  // 62.
  const std::vector<Row> rows = {
      {"uncovered", 250, 0, {120}, true},
      {"first two covered", 250, 170, {120, 160, 200}, true},
      {"covered everywhere", 250, 400, {120, 160, 200, 240, 280, 320}, false},
      {"narrower than fifty", 40, 400, {120, 120, 120, 120, 120, 120}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CdrWorld world;
    world.desktop.set_frontmost(CDR_PID);
    world.corel.font_box->with("AXSize", AxSize{row.field_width, 24});
    if (row.cover_right > 0) world.desktop.place_window({0, 0, row.cover_right, 600, OTHER_PID});
    auto outcome = world.driver.kit().type_into_field(world.corel.font_box, CDR_PID, "Courier");
    EXPECT_EQ(outcome, TypeOutcome::confirmed);
    std::vector<double> tried;
    for (auto point : world.desktop.hit_tests) {
      tried.push_back(point.x);
      EXPECT_EQ(point.y, 62);
    }
    EXPECT_EQ(tried, row.tried);
    // Three clicks, each a press and a release, make six events. When no point is free, a single
    // Command-A selects the old text instead, so exactly one of the two ways is used.
    EXPECT_EQ(world.desktop.clicks.size(), row.clicked ? 6u : 0u);
    EXPECT_EQ(world.presses_of(virtual_key::a, true), row.clicked ? 0u : 1u);
    EXPECT_EQ(world.corel.font_box->text("AXValue"), "Courier");
    EXPECT_EQ(world.presses_of(virtual_key::return_key, false), 1u);
    if (row.clicked) {
      std::vector<int> states;
      // The click state rises by one per click and is the same for press and release; that is what
      // makes the system see one triple click rather than three single ones.
      for (const auto& click : world.desktop.clicks) states.push_back(click.event.click_state);
      EXPECT_EQ(states, (std::vector<int>{1, 1, 2, 2, 3, 3}));
      EXPECT_EQ(world.desktop.pointer()->x, 5);  // put back where it was
    }
  }
}

TEST(CdrToolkit, TextEventsCarryUtf16WithFlagsClearedWhilePlainKeysKeepTheSystemFlags) {
  CdrWorld world;
  world.desktop.set_frontmost(CDR_PID);
  // The emoji lies outside the 16-bit range and becomes the pair D83D DE00, so the text is three
  // units long and must travel in one event without splitting the pair.
  world.driver.kit().type_into_field(world.corel.font_box, CDR_PID, "A😀");
  int text_events = 0;
  for (const auto& key : world.desktop.keys) {
    if (key.event.text) {
      ++text_events;
      EXPECT_EQ(*key.event.text, (std::u16string{u'A', char16_t(0xD83D), char16_t(0xDE00)}));
      // A zero here is an explicit "no modifiers", which differs from the missing value expected
      // for Return below, where the system's own flags stay.
      EXPECT_EQ(key.event.flags, std::optional<std::uint64_t>(0));
    } else if (key.event.key == virtual_key::return_key) {
      EXPECT_FALSE(key.event.flags.has_value());
    }
  }
  // Key-down and key-up both carry the text.
  EXPECT_EQ(text_events, 2);
}

TEST(CdrToolkit, ReturnConfirmsOnlyAnExactReadBackAndNoKeyGoesOutWhileAnotherAppIsInFront) {
  // Runs the same checks for both ways of filling the field: setting its text directly and typing
  // keys.
  for (bool set_text : {false, true}) {
    SCOPED_TRACE(set_text ? "set text" : "typed keys");
    CdrWorld world;
    world.desktop.set_text_works = set_text;
    world.desktop.set_frontmost(CDR_PID);
    // Keeps the first three bytes, and each of these characters takes three in UTF-8, so the field
    // reads back "文". That is a prefix of the wanted name but not equal to it, so Return must be
    // held back.
    world.desktop.field_text = [](const std::string& text) { return text.substr(0, 3); };
    AxToolkit& kit = world.driver.kit();
    EXPECT_EQ(kit.type_into_field(world.corel.font_box, CDR_PID, "文泉驿微米黑"), TypeOutcome::not_confirmed);
    EXPECT_EQ(world.presses_of(virtual_key::return_key, false), 0u);

    world.desktop.set_frontmost(OTHER_PID);
    // The first attempt has already left keys and clicks in the records, so the totals are
    // compared before and after instead of being expected to be empty.
    const auto keys_before = world.desktop.keys.size();
    const auto clicks_before = world.desktop.clicks.size();
    EXPECT_EQ(kit.type_into_field(world.corel.font_box, CDR_PID, "Arial"), TypeOutcome::not_frontmost);
    EXPECT_EQ(world.desktop.keys.size(), keys_before);
    EXPECT_EQ(world.desktop.clicks.size(), clicks_before);
  }
}

}  // namespace
}  // namespace glyphary
