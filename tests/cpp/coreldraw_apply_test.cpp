// Applying a face in CorelDRAW and taking try-font edits back, against a simulated CorelDRAW on a
// virtual clock. In every case the driver never undoes more than it edited.
#include <gtest/gtest.h>

#include "coreldraw/cdr_messages.h"
#include "coreldraw/style_choice.h"
#include "coreldraw_world.h"

namespace glyphary {
namespace {

using std::chrono::milliseconds;

// Ordered from the lightest to the heaviest, as the style popup lists them; the tests name the
// entry they expect by its title.
const std::vector<std::string> ALL_WEIGHTS = {"薄", "超亮体", "亮体", "常规", "中", "半粗体", "粗体", "超粗体", "黑"};

// CorelDRAW knows 思源黑体 with every weight, a Latin family, and a family with no style entries.
void add_fonts(CdrWorld& world) {
  // The family goes by two names, a Latin one and a Chinese one, and the driver may type either;
  // the field shows the one that was accepted.
  world.corel.add_family({"Source Han Sans SC", "思源黑体", true, ALL_WEIGHTS});
  world.corel.add_family({"DejaVu Sans", "DejaVu Sans", false, {"Regular", "Bold"}});
  world.corel.add_family({"Plain", "Plain", true, {}});
  world.corel.add_family({"Slanted", "Slanted", true, {"ExtraLight Italic", "Light Italic"}});
  // The faces the font manager knows. "Missing" belongs to a family that was not added to
  // CorelDRAW above, so its name is refused there.
  world.fonts.faces = {
      face("SHS-0", "Source Han Sans SC", "思源黑体", 0),
      face("SHS-349", "Source Han Sans SC", "思源黑体", 349),
      face("SHS-449", "Source Han Sans SC", "思源黑体", 449),
      face("SHS-450", "Source Han Sans SC", "思源黑体", 450),
      face("SHS-1000", "Source Han Sans SC", "思源黑体", 1000),
      face("DejaVuSans", "DejaVu Sans", "DejaVu Sans", 400, false, false),
      face("Plain-400", "Plain", "Plain", 400),
      face("Plain-700", "Plain", "Plain", 700),
      face("Slanted-300", "Slanted", "Slanted", 300, true),
      face("Missing", "Missing Sans", "缺字体", 400),
  };
}

// Checks in its destructor what must hold after every scenario, whichever way the test leaves. The
// base is still whole at that point, so its records can be read.
struct World : CdrWorld {
  explicit World(FakeCdrOptions options = {}) : CdrWorld(std::move(options)) { add_fonts(*this); }
  ~World() {
    // An undo too many would take back something the driver did not do.
    EXPECT_LE(corel.undos(), corel.driver_edits());
    EXPECT_TRUE(user_edits_intact());
    EXPECT_EQ(keys_to_others(), 0u);
    EXPECT_EQ(desktop.frontmost(), desktop.self_pid());  // the focus came back on every way out
  }
};

// The count is of texts, not of edits: an apply that changes both family and style still answers
// 1.
const Json SUCCESS = Json{{"count", 1}, {"unit", "处文字"}};

TEST(CdrApply, TheWeightPicksItsStyleEntryAndAStyleAlreadyShownIsNotAnEdit) {
  struct Row {
    const char* ps;
    const char* style;
    std::size_t edits;
  };
  // 349 and 449 take the third and fourth entries and 450 already the fifth, so the steps change
  // at the fifties; 0 and 1000 go to the two ends. Family and style make two edits, but for 449
  // the new family already shows 常规 and one is enough.
  for (Row row : {Row{"SHS-0", "薄", 2}, Row{"SHS-349", "亮体", 2}, Row{"SHS-449", "常规", 1}, Row{"SHS-450", "中", 2},
                  Row{"SHS-1000", "黑", 2}}) {
    SCOPED_TRACE(row.ps);
    World world;
    EXPECT_EQ(world.apply(row.ps), SUCCESS);
    EXPECT_EQ(world.corel.family(), "思源黑体");
    EXPECT_EQ(world.corel.style(), row.style);
    EXPECT_EQ(world.corel.driver_edits(), row.edits);
  }
}

TEST(CdrApply, StyleEntriesAreChosenByStepSlantAndListOrder) {
  struct Row {
    std::uint16_t weight;
    bool italic;
    std::vector<std::string> titles;
    std::optional<std::size_t> chosen;
  };
  // At 300 both light titles fit, so the first in the list wins. Elsewhere rank goes before order:
  // "Bold Italic" beats an earlier "Bold Oblique", 常规 beats "Regular" and "Normal", and "Black"
  // beats "Heavy". "Italic" alone stands for the regular weight, and "Book" is not taken for it,
  // which leaves no choice.
  const std::vector<Row> rows = {
      {300, true, {"ExtraLight Italic", "Light Italic"}, 0},
      {300, true, {"Light Italic", "ExtraLight Italic"}, 0},
      {700, true, {"Bold", "Bold Oblique"}, 1},
      {700, true, {"Bold Oblique", "Bold Italic"}, 1},
      {400, true, {"Regular", "Italic"}, 1},
      {400, false, {"Book", "Regular"}, 1},
      {400, false, {"Regular", "Normal", "常规"}, 2},
      {400, false, {"Book"}, std::nullopt},
      {900, false, {"Heavy", "Black"}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.titles.front());
    EXPECT_EQ(choose_style_entry(row.titles, weight_step(row.weight), row.italic), row.chosen);
  }
  World world;
  // The same choice through the whole driver: a face of weight 300 ends up as "ExtraLight Italic"
  // because CorelDRAW lists that title first.
  EXPECT_EQ(world.apply("Slanted-300"), SUCCESS);
  EXPECT_EQ(world.corel.style(), "ExtraLight Italic");
}

TEST(CdrApply, APopupWithoutItemsIsTriedFourTimesAndFailsOnlyWhenAStyleIsWanted) {
  for (auto [ps, wanted] : {std::pair{"Plain-400", false}, std::pair{"Plain-700", true}}) {
    SCOPED_TRACE(ps);
    World world;
    auto reply = world.apply(ps);
    // At weight 400 no style has to be found, so the empty popup is no failure; at 700 it is.
    EXPECT_EQ(reply, wanted ? fail(cdr_message::no_style_entry("Plain")) : Reply(SUCCESS));
    // The popup has no title, so its presses are recorded as the action name and a space with
    // nothing after it.
    EXPECT_EQ(std::count(world.desktop.actions.begin(), world.desktop.actions.end(), "AXPress "), 4);
    // The family was typed before the style was looked for, and a failure there does not take it
    // back.
    EXPECT_EQ(world.corel.family(), "Plain");
  }
}

TEST(CdrApply, TheInspectorOpensThroughTheTextMenuElseTheFamilyStaysAndTheMissingInspectorIsReported) {
  for (bool menu_opens : {true, false}) {
    SCOPED_TRACE(menu_opens);
    // The inspector starts closed; the second option decides whether pressing the menu item brings
    // it up.
    World world(FakeCdrOptions{.inspector_open = false, .menu_opens_inspector = menu_opens});
    auto reply = world.apply("SHS-0");
    EXPECT_NE(std::find(world.desktop.actions.begin(), world.desktop.actions.end(), "AXPress Text"),
              world.desktop.actions.end());
    EXPECT_EQ(world.corel.family(), "思源黑体");
    if (menu_opens) {
      EXPECT_EQ(reply, SUCCESS);
      EXPECT_EQ(world.corel.style(), "薄");
    } else {
      // The reply names the family because that half of the work is done and stays in the
      // document.
      EXPECT_EQ(reply, fail(cdr_message::no_inspector("思源黑体")));
      // The driver keeps looking for the inspector for more than 1.5 s of virtual time before it
      // gives up.
      EXPECT_GT(world.clock.now(), milliseconds(1500));
    }
  }
}

TEST(CdrApply, WithoutSelectedTextNothingIsActivatedOrSentInEitherWording) {
  struct Row {
    const char* name;
    bool session;
    const char* message;
  };
  for (Row row : {Row{"apply", false, cdr_message::no_selection}, Row{"continuing apply", true, cdr_message::no_trial_selection},
                  Row{"trialStart", false, cdr_message::no_trial_selection}}) {
    SCOPED_TRACE(row.name);
    World world;
    world.corel.select_text(false);
    // Inside a session the same lack of a selection is reported in the session's wording, so the
    // message depends on the session and not only on the call.
    if (row.session) world.start_session();
    auto reply = std::string(row.name) == "trialStart" ? world.dispatch("trialStart") : world.apply("SHS-0", true);
    EXPECT_EQ(reply, fail(row.message));
    // The selection is checked before CorelDRAW is brought forward, so a refused call leaves no
    // trace on the desktop.
    EXPECT_TRUE(world.desktop.activations.empty());
    EXPECT_TRUE(world.desktop.keys.empty());
    EXPECT_TRUE(world.desktop.clicks.empty());
  }
}

TEST(CdrApply, AContinuingApplyUndoesThePreviousTryTwoHundredFiftyMillisecondsApartBeforeTyping) {
  World world;
  world.start_session();
  ASSERT_EQ(world.apply("SHS-0", true), SUCCESS);
  // One family edit and one style edit: what the next try has to undo.
  EXPECT_EQ(world.session_count(), 2u);
  // Marks where the second apply begins in the key record, so the keys of the first are not taken
  // for undos.
  const auto first_keys = world.desktop.keys.size();

  ASSERT_EQ(world.apply("DejaVuSans", true), SUCCESS);
  std::vector<KeyRecord> downs;
  for (auto i = first_keys; i < world.desktop.keys.size(); ++i)
    if (world.desktop.keys[i].event.down) downs.push_back(world.desktop.keys[i]);
  // Two undos and at least one key of the new name; fewer would make the indexing below run past
  // the end.
  ASSERT_GE(downs.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_EQ(downs[i].event.key, virtual_key::z);
    EXPECT_EQ(downs[i].event.flags, std::optional<std::uint64_t>(command_flag));
  }
  // Each press is its key-down and key-up, 20 ms after each, then the 250 ms pause.
  EXPECT_EQ(downs[1].at - downs[0].at, milliseconds(20 + 20 + 250));
  // The undo presses carry no text, so they act only as a shortcut and type nothing into the
  // document.
  EXPECT_FALSE(downs[0].event.text || downs[1].event.text);
  EXPECT_EQ(world.corel.family(), "DejaVu Sans");
  EXPECT_EQ(world.corel.style(), "Regular");
  EXPECT_EQ(world.corel.undos(), 2u);
  // The two old edits were undone and left the count, then the new family and style came in: 2 - 2
  // + 2 = 2.
  EXPECT_EQ(world.session_count(), 2u);
}

TEST(CdrApply, NoKeyReachesAnApplicationThatTookTheFrontMidApply) {
  // CorelDRAW is in front from 100 ms; the clicks run to 460 ms, the text goes at 520 ms, Return at 620 ms.
  for (int lost_at : {150, 400, 530, 610, 700, 2500}) {
    SCOPED_TRACE(lost_at);
    World world;
    // Scheduled on the virtual clock, so the loss falls inside the apply at exactly this time,
    // whatever the driver is doing then.
    world.clock.after(milliseconds(lost_at), [&world] { world.desktop.set_frontmost(OTHER_PID); });
    auto reply = world.apply("SHS-0");
    // A loss after Return may come too late to matter, so the reply is fixed only where the family
    // did not arrive. That no key went astray is checked when the world is destroyed.
    if (world.corel.family() != "思源黑体") {
      EXPECT_EQ(reply, fail(cdr_message::not_in_front));
    }
  }
  // Lost between two undos of a continuing apply: the undo stops and the rest stays counted.
  World world;
  world.start_session();
  ASSERT_EQ(world.apply("SHS-0", true), SUCCESS);
  // Without the activation delay the undos start early enough for the loss at 250 ms to fall
  // between the first and the second.
  world.desktop.activation_delay[CDR_PID] = milliseconds(0);
  world.clock.after(milliseconds(150 + 100), [&world] { world.desktop.set_frontmost(OTHER_PID); });
  EXPECT_EQ(world.apply("DejaVuSans", true), fail(cdr_message::not_in_front));
  EXPECT_EQ(world.corel.undos(), 1u);
  // Two edits were counted and one was undone, so one is left for the end of the session to deal
  // with.
  EXPECT_EQ(world.session_count(), 1u);
}

TEST(CdrApply, UndoNeverExceedsTheEditsMade) {
  {
    SCOPED_TRACE("a name CorelDRAW refuses, with no family field to read it back");
    // With no field to read, the driver cannot see what the document shows and must still not
    // count an edit that was refused.
    World world(FakeCdrOptions{.family_field = false});
    world.start_session();
    EXPECT_EQ(world.apply("Missing", true), fail(cdr_message::not_in_font_list("缺字体")));
    EXPECT_EQ(world.session_count(), 0u);
    // With a count of zero, ending without keeping succeeds and presses nothing.
    EXPECT_EQ(world.dispatch("trialEnd", Json{{"keep", false}}), Json(true));
    EXPECT_EQ(world.corel.undos(), 0u);
  }
  {
    SCOPED_TRACE("a style press that does not take");
    World world(FakeCdrOptions{.style_takes = false});
    world.start_session();
    EXPECT_EQ(world.apply("SHS-0", true), SUCCESS);
    // The press reported no error but changed nothing, so only the family counts. Counting two
    // would make the end undo one step too many.
    EXPECT_EQ(world.session_count(), 1u);
    world.dispatch("trialEnd", Json{{"keep", false}});
    EXPECT_EQ(world.corel.family(), "Arial");
  }
  {
    SCOPED_TRACE("a user edit between tries survives");
    World world;
    world.start_session();
    EXPECT_EQ(world.apply("SHS-0", true), SUCCESS);
    // Changes the fill after the try, so the newest edit in CorelDRAW is now the user's.
    world.corel.user_edit("D");
    // The driver stops before undoing, because its first undo would remove the fill and not its
    // own style.
    EXPECT_EQ(world.apply("DejaVuSans", true), fail(cdr_message::not_in_front));
    EXPECT_EQ(world.corel.undos(), 0u);
    world.dispatch("trialEnd", Json{{"keep", false}});
    EXPECT_EQ(world.corel.fill(), "D");
    EXPECT_EQ(world.corel.family(), "思源黑体");
  }
}

// An edit of the user's own to the text itself shows in no field: only CorelDRAW's Undo item, which
// names the newest edit, tells it from the driver's. Nothing is undone unless it names the driver's.
TEST(CdrApply, OnlyAnEditTheUndoItemNamesAsTheDriversIsUndone) {
  struct Row {
    const char* name;
    bool types_between_tries;  // else after the last try, before the end
  };
  for (Row row : {Row{"typed before the next try", true}, Row{"typed before the end", false}}) {
    SCOPED_TRACE(row.name);
    World world;
    ASSERT_EQ(world.dispatch("trialStart"), Json(1));
    ASSERT_EQ(world.apply("SHS-0", true), SUCCESS);
    // The style was set after the family, so it is the newest edit and the one the item names.
    EXPECT_EQ(world.driver.undo_item_title(world.corel.app), "撤销字体样式");
    world.corel.user_types("三");
    EXPECT_EQ(world.driver.undo_item_title(world.corel.app), "撤销键入");
    if (row.types_between_tries) EXPECT_EQ(world.apply("DejaVuSans", true), fail(cdr_message::not_in_front));
    // The try stays counted (the user may take their edit back) but is never undone over it.
    EXPECT_EQ(world.dispatch("trialEnd", Json{{"keep", false}}), fail(cdr_message::not_in_front));
    // Both the simulated document and the key record are checked: no undo took effect and no
    // shortcut was sent.
    EXPECT_EQ(world.corel.undos(), 0u);
    EXPECT_EQ(world.presses_of(virtual_key::z, true), 0u);
    EXPECT_EQ(world.corel.text(), "文字三");
    EXPECT_EQ(world.corel.family(), "思源黑体");
    // The session is closed even though its end reports a failure, so a later apply does not
    // continue it.
    EXPECT_FALSE(TRIAL_SESSION.lock()->active);
  }
  // The Undo item's names of the driver's two edits, in either language, and nothing else.
  struct Title {
    const char* title;
    bool family, style;
  };
  for (Title t : {Title{"撤销字体", true, false}, Title{"Undo Font", true, false}, Title{"撤销字体样式", false, true},
                  Title{"Undo Font Style", false, true}, Title{"撤销键入", false, false}, Title{"撤销", false, false},
                  Title{"", false, false}, Title{"Undo Font Style ", false, false}}) {
    SCOPED_TRACE(t.title);
    // The whole title has to match. "Undo Font" is the beginning of "Undo Font Style", so a prefix
    // test would take a style edit for a family edit; a trailing space is refused as well.
    EXPECT_EQ(undo_title_names(t.title, CdrEdit::family), t.family);
    EXPECT_EQ(undo_title_names(t.title, CdrEdit::style), t.style);
  }
}

TEST(CdrApply, AGarbledNameIsNeverConfirmedAndTheOtherNameIsTried) {
  World world;
  world.desktop.field_text = [](const std::string& text) {
    return static_cast<unsigned char>(text.empty() ? 0 : text[0]) >= 0x80 ? std::string("??") : text;
  };
  EXPECT_EQ(world.apply("SHS-0"), SUCCESS);
  EXPECT_EQ(world.corel.family(), "Source Han Sans SC");
  // Return confirms a name. A single press means the garbled one was seen in the field and given
  // up before it was confirmed.
  EXPECT_EQ(world.presses_of(virtual_key::return_key, false), 1u);
}

TEST(CdrApply, EndingASessionWithoutKeepingBringsTheOriginalBackAndKeepingLeavesTheLastTry) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    World world;
    ASSERT_EQ(world.dispatch("trialStart"), Json(1));
    ASSERT_EQ(world.apply("SHS-0", true), SUCCESS);
    // This try first undoes the one before, so ending without keeping has only the second try to
    // take back to reach the original.
    ASSERT_EQ(world.apply("DejaVuSans", true), SUCCESS);
    EXPECT_EQ(world.dispatch("trialEnd", Json{{"keep", keep}}), Json(true));
    // Arial in 常规 is what the text had before the session started.
    EXPECT_EQ(world.corel.family(), keep ? "DejaVu Sans" : "Arial");
    EXPECT_EQ(world.corel.style(), keep ? "Regular" : "常规");
    EXPECT_FALSE(TRIAL_SESSION.lock()->active);
  }
}

}  // namespace
}  // namespace glyphary

namespace glyphary {
namespace {

// Chinese text in a family without Han glyphs: CorelDRAW's family field shows its substitute.
TEST(CdrApply, ASubstituteShownIsReportedAndTypingTheShownNameAgainIsNoEdit) {
  // The text is Chinese and DejaVu Sans has no glyphs for it, so the family field shows another
  // name than the one typed.
  World world(FakeCdrOptions{.chinese_text = true});
  world.fonts.faces.push_back(face("DejaVuSans-Bold", "DejaVu Sans", "DejaVu Sans", 700, false, false));
  world.start_session();
  EXPECT_EQ(world.apply("DejaVuSans-Bold", true), fail(cdr_message::substitute_shown("DejaVu Sans")));
  // The process that showed a substitute is remembered, which lets a later apply treat the same
  // name differently.
  EXPECT_EQ(substitute_pid(), CDR_PID);
  EXPECT_EQ(world.apply("DejaVuSans"), SUCCESS);  // regular: no style wanted
  // One entry for two applies: the second found the name already in place, and the bold style was
  // never set after the substitute was reported.
  EXPECT_EQ(world.corel.log, (std::vector<std::string>{"edit family DejaVu Sans"}));
}

// The name is shown already but CorelDRAW was left showing a substitute: a substitute family goes
// in first, then the name.
TEST(CdrApply, ANameShownAfterASubstituteIsAppliedAgainThroughAnotherFamily) {
  World world(FakeCdrOptions{.family_field = false});
  // Gives the driver a family that can show Chinese text, which it needs as the step in between.
  world.corel.add_family({"Noto Serif CJK SC", "思源宋体", true, {"常规"}});
  world.fonts.faces.push_back(face("NotoSerifCJKsc-Regular", "Noto Serif CJK SC", "思源宋体", 400));
  ASSERT_EQ(world.apply("DejaVuSans"), SUCCESS);
  // Stands for an earlier apply that ended with a substitute showing. Without it, typing the same
  // name again would count as no change.
  set_substitute_pid(CDR_PID);
  world.start_session();
  EXPECT_EQ(world.apply("DejaVuSans", true), SUCCESS);
  // The first two entries come from the apply before the session, the last two from the continuing
  // one: away to the other family, then back to the wanted name.
  EXPECT_EQ(world.corel.log, (std::vector<std::string>{"edit family DejaVu Sans", "edit style Regular",
                                                        "edit family 思源宋体", "edit family DejaVu Sans"}));
  EXPECT_EQ(world.dispatch("trialEnd", Json{{"keep", false}}), Json(true));
}

}  // namespace
}  // namespace glyphary
