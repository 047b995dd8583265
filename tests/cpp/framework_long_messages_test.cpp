// The page channel's account of long messages: pieces of messages that will never end are let go
// (pushed out by newer messages, expired when quiet, dropped by the page), so they cannot keep the
// bound full; the bound itself still refuses what passes it.
#include "framework/long_messages.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace glyphary {
namespace {

using namespace std::chrono_literals;
using Clock = LongMessages::Clock;

// A piece's text of `size` bytes, owned as the channel owns one.
MessageText text_of(std::size_t size) {
  const std::string content(size, 'x');
  GBytes* bytes = g_bytes_new(content.data(), content.size());
  gsize length = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
  return {std::string_view(data ? data : "", length), bytes};
}

bool under_way(const LongMessages::Taken& taken) { return taken && !*taken; }

TEST(LongMessages, FirstPiecesThatNeverEndCannotFillTheBound) {
  LongMessages messages;
  Clock::time_point now{};
  for (int id = 0; id < 65536; ++id, now += 1us) ASSERT_TRUE(under_way(messages.take('<', std::to_string(id), text_of(0), now)));
  EXPECT_EQ(messages.unfinished(), LongMessages::kMaxUnfinished);
  EXPECT_EQ(messages.held(), LongMessages::kMaxUnfinished * LongMessages::kMinPieceCount);
  // The newest go on; the ones pushed out are no longer under way.
  EXPECT_TRUE(under_way(messages.take('+', "65535", text_of(10), now)));
  EXPECT_EQ(messages.take('+', "0", text_of(10), now).error(), "invalid command message");
}

TEST(LongMessages, AMessageThatGetsNoPieceForAWhileExpires) {
  LongMessages messages;
  const Clock::time_point start{};
  ASSERT_TRUE(under_way(messages.take('<', "1", text_of(1 << 20), start)));
  ASSERT_TRUE(under_way(messages.take('<', "2", text_of(1 << 20), start + 20s)));
  // At 31 s the first has been quiet past the limit, the second for 11 s only.
  EXPECT_TRUE(under_way(messages.take('+', "2", text_of(1 << 20), start + 31s)));
  EXPECT_EQ(messages.unfinished(), 1u);
  EXPECT_EQ(messages.held(), std::size_t(2) << 20);
  EXPECT_EQ(messages.take('+', "1", text_of(1), start + 31s).error(), "invalid command message");
  // A message fed all along never expires, however long it takes in all.
  for (auto at = start + 40s; at < start + 200s; at += 20s)
    EXPECT_TRUE(under_way(messages.take('+', "2", text_of(1), at)));
  auto whole = messages.take('>', "2", text_of(1), start + 200s);
  ASSERT_TRUE(whole && *whole);
  EXPECT_EQ((*whole)->parts.size(), 11u);
  messages.give_back((*whole)->counted);
  for (MessageText& part : (*whole)->parts) release(part);
  EXPECT_EQ(messages.held(), 0u);
}

TEST(LongMessages, ADroppedMessageGivesBackItsShare) {
  LongMessages messages;
  ASSERT_TRUE(under_way(messages.take('<', "7", text_of(1 << 20), {})));
  ASSERT_TRUE(under_way(messages.take('+', "7", text_of(1 << 20), {})));
  messages.drop("8");
  EXPECT_EQ(messages.held(), std::size_t(2) << 20);
  messages.drop("7");
  EXPECT_EQ(messages.held(), 0u);
  EXPECT_EQ(messages.take('>', "7", text_of(1), {}).error(), "invalid command message");
}

TEST(LongMessages, PiecesPastTheBoundAreRefusedAndTheirMessageLetGo) {
  LongMessages messages;
  const std::size_t room = 3 * LongMessages::kMinPieceCount;
  ASSERT_TRUE(messages.hold(LongMessages::kMaxHeldBytes - room));
  EXPECT_FALSE(messages.hold(room + 1));
  ASSERT_TRUE(under_way(messages.take('<', "1", text_of(0), {})));
  ASSERT_TRUE(under_way(messages.take('+', "1", text_of(LongMessages::kMinPieceCount), {})));
  EXPECT_EQ(messages.take('+', "1", text_of(LongMessages::kMinPieceCount + 1), {}).error(),
            "too many long command messages at once (256 MiB)");
  EXPECT_EQ(messages.unfinished(), 0u);
  EXPECT_EQ(messages.held(), LongMessages::kMaxHeldBytes - room);
  messages.give_back(LongMessages::kMaxHeldBytes - room);
  EXPECT_EQ(messages.held(), 0u);
}

}  // namespace
}  // namespace glyphary
