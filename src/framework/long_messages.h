#pragma once
// The long messages the page channel holds: whole ones waiting for their parse or their route, and
// those still arriving in pieces. Their bytes together are bounded, so a page that posts more than
// it could ever need is refused at once instead of held. Pieces of a message that will never end
// are let go: the page drops the message when it cannot send the rest, a message that gets no
// piece for a while expires, and a new message pushes out the least recently fed one when too many
// are under way (the framework's object sends one long message at a time).
// Main thread only.
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/message_text.h"

namespace glyphary {

class LongMessages {
 public:
  using Clock = std::chrono::steady_clock;

  // The most bytes held at once: far beyond what the page sends (one library or scan cache of some
  // megabytes at a time).
  static constexpr std::size_t kMaxHeldBytes = std::size_t(256) << 20;
  // Every piece counts at least this much, so that empty pieces cannot pile up either.
  static constexpr std::size_t kMinPieceCount = 4096;
  // Messages under way at once; a new one beyond this lets go of the least recently fed.
  static constexpr std::size_t kMaxUnfinished = 8;
  // A message under way that gets no piece for this long is let go.
  static constexpr Clock::duration kQuietLimit = std::chrono::seconds(30);
  // The refusal of what would pass the bound.
  static constexpr const char* kTooMuch = "too many long command messages at once (256 MiB)";

  // One message's text in order, and its share of the bound until `release`.
  struct Whole {
    std::vector<MessageText> parts;
    std::size_t counted = 0;
  };
  // What a piece leads to: nothing yet (more pieces to come), the whole message, or an error text
  // for the page (the message, if any, is let go).
  using Taken = std::expected<std::optional<Whole>, std::string>;

  LongMessages() = default;
  LongMessages(const LongMessages&) = delete;
  LongMessages& operator=(const LongMessages&) = delete;
  ~LongMessages() { forget(); }

  // Counts a whole message of `size` bytes; false, with nothing counted, when it would pass the
  // bound.
  bool hold(std::size_t size);
  // A message counted by `hold`, or handed out whole by `take`, has left: its `counted` bytes.
  void give_back(std::size_t counted);
  // One piece of message `id`, taken over: `kind` '<' starts the message (afresh, when one of that
  // number is under way), '+' continues it and '>' ends it.
  Taken take(char kind, const std::string& id, MessageText text, Clock::time_point now);
  // Lets go of message `id`, when it is under way: the page could not send the rest.
  void drop(const std::string& id);
  // Lets go of every message under way: the page that sent them is gone.
  void forget();

  std::size_t held() const { return m_held; }
  std::size_t unfinished() const { return m_pieces.size(); }

 private:
  struct Pieces {
    std::vector<MessageText> parts;
    std::size_t counted = 0;
    Clock::time_point fed;  // when its last piece came
  };
  using PiecesMap = std::unordered_map<std::string, Pieces>;

  void let_go(Pieces& pieces);
  void drop(PiecesMap::iterator at);
  void expire(Clock::time_point now);
  void make_room_for_one();

  std::size_t m_held = 0;
  PiecesMap m_pieces;
};

}  // namespace glyphary
