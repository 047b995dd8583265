// The `cdr` actions: the exact action table, the font list, and the try-font session's record.
#include <gtest/gtest.h>

#include "coreldraw/cdr_messages.h"
#include "coreldraw_world.h"

namespace glyphary {
namespace {

// One world serves all the rows, so no row may leave state that changes a later one. The desktop
// is untrusted throughout, yet the font list still comes back, one line per face. An unknown name
// is repeated after the colon exactly as given, so "" leaves nothing there and "Fonts" fails by
// its capital letter.
TEST(CdrDispatch, ActionsMatchExactlyAndOnlyApplyAndTrialStartNeedTrust) {
  CdrWorld world;
  world.fonts.faces = {face("A", "A", "A", 400), face("B", "B", "B", 400)};
  world.desktop.is_trusted = false;
  struct Row {
    const char* action;
    Reply reply;
  };
  const std::vector<Row> rows = {
      {"fonts", Json("A\t\t\nB\t\t")},     {"docKey", Json("")},
      {"version", Json("")},               {"docFonts", Json::array()},
      {"trialEnd", Json(true)},            {"apply", fail("AXPERM:CorelDRAW")},
      {"trialStart", fail("AXPERM:CorelDRAW")}, {"", fail("未知操作：")},
      {"Fonts", fail("未知操作：Fonts")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    EXPECT_EQ(world.dispatch(row.action), row.reply);
  }
  // A missing font list is answered with empty text rather than an error. The activation check
  // below covers every call above as well, the two refused ones included.
  world.fonts.has_list = false;
  EXPECT_EQ(world.dispatch("fonts"), Json(""));
  EXPECT_TRUE(world.desktop.activations.empty());
}

// A session whose last try made two edits.
void start_with_two_edits(CdrWorld& world) {
  // One trial apply of the bold face raises the session count by 2, so undoing it takes two steps.
  // The ASSERT macros need a function that returns void.
  world.corel.add_family({"Source Han Sans SC", "思源黑体", true, {"常规", "粗体"}});
  world.fonts.faces = {face("SHS-Bold", "Source Han Sans SC", "思源黑体", 700)};
  ASSERT_EQ(world.dispatch("trialStart"), Json(1));
  ASSERT_EQ(world.dispatch("apply", Json{{"ps", "SHS-Bold"}, {"trial", true}}).has_value(), true);
  ASSERT_EQ(world.session_count(), 2u);
}

TEST(CdrDispatch, TrialEndUndoesOnlyTheSessionsOwnUnkeptEditsAndAlwaysEndsIt) {
  struct Row {
    const char* name;
    Json payload;
    std::int32_t pid;
    bool reachable;
    std::size_t undos;
    Reply reply = Json(true);
  };
  // Only the JSON value true keeps the edits: the text "true" still undoes both. A call for a
  // process other than the one the session was started on succeeds without undoing.
  const std::vector<Row> rows = {
      {"not kept", Json{{"keep", false}}, CDR_PID, true, 2},
      {"kept", Json{{"keep", true}}, CDR_PID, true, 0},
      {"keep given as text", Json{{"keep", "true"}}, CDR_PID, true, 2},
      {"another process", Json::object(), OTHER_PID, true, 0},
      {"CorelDRAW never comes to the front", Json::object(), CDR_PID, false, 0, fail(cdr_message::not_in_front)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CdrWorld world;
    start_with_two_edits(world);
    // Done after the session has made its edits, because applying them needs CorelDRAW to come to
    // the front.
    if (!row.reachable) world.desktop.activation_delay.erase(CDR_PID);
    EXPECT_EQ(world.dispatch("trialEnd", row.payload, row.pid), row.reply);
    EXPECT_EQ(world.corel.undos(), row.undos);
    // Declared after `world`, so this lock is released before the world's destructor takes the
    // same one.
    auto session = TRIAL_SESSION.lock();
    EXPECT_FALSE(session->active);
    EXPECT_EQ(session->count, 0u);
  }
}

TEST(CdrDispatch, ANewSessionOrAnApplyOutsideItLeavesThePreviousEditsInPlace) {
  CdrWorld world;
  start_with_two_edits(world);
  // An apply with `trial` false changes text but leaves the session's count at 2.
  EXPECT_EQ(world.dispatch("apply", Json{{"ps", "SHS-Bold"}, {"trial", false}}), Json({{"count", 1}, {"unit", "处文字"}}));
  EXPECT_EQ(world.session_count(), 2u);
  EXPECT_EQ(world.dispatch("trialStart"), Json(1));
  EXPECT_EQ(world.session_count(), 0u);
  // The restarted session has a count of 0, so ending it must neither undo nor bring CorelDRAW
  // forward.
  const auto activations = world.desktop.activations.size();
  EXPECT_EQ(world.dispatch("trialEnd", Json{{"keep", false}}), Json(true));
  EXPECT_EQ(world.desktop.activations.size(), activations);
  EXPECT_EQ(world.corel.undos(), 0u);
  EXPECT_EQ(world.corel.family(), "思源黑体");
}

}  // namespace
}  // namespace glyphary
