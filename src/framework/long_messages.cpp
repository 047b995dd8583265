/*
 * Gathers pieces by message id under one running byte count, m_held, which whole messages share.
 * Each piece is counted as it arrives. A dropped or expired message returns its count through
 * let_go, while a completed one takes its count along until the caller passes it to give_back.
 */
#include "framework/long_messages.h"

#include <algorithm>
#include <utility>

#include "native/main_thread_host.h"

namespace glyphary {

bool LongMessages::hold(std::size_t size) {
  GLYPHARY_MAIN_THREAD_ONLY();
  // Compared by subtraction because m_held + size could wrap around for a huge size.
  if (size > kMaxHeldBytes - m_held) return false;
  m_held += size;
  return true;
}

void LongMessages::give_back(std::size_t counted) {
  GLYPHARY_MAIN_THREAD_ONLY();
  m_held -= counted;
}

LongMessages::Taken LongMessages::take(char kind, const std::string& id, MessageText text, Clock::time_point now) {
  GLYPHARY_MAIN_THREAD_ONLY();
  // No timer runs: stale messages go only when another piece arrives, before the lookup, so a late
  // piece cannot revive its own message.
  expire(now);
  auto gathered = m_pieces.find(id);
  if (kind == '<') {
    if (gathered != m_pieces.end()) {
      drop(gathered);
      gathered = m_pieces.end();
    }
    make_room_for_one();
  } else if (gathered == m_pieces.end()) {
    // A piece of no message under way: never begun, refused, dropped or expired.
    release(text);
    return std::unexpected(kInvalidMessage);
  }
  // An empty piece counts 4096 bytes, one of 10000 bytes counts 10000.
  const std::size_t counted = std::max(text.text.size(), kMinPieceCount);
  if (!hold(counted)) {
    release(text);
    // One refused piece ends the whole message, as its text would have a gap.
    if (gathered != m_pieces.end()) drop(gathered);
    return std::unexpected(kTooMuch);
  }
  if (gathered == m_pieces.end()) gathered = m_pieces.emplace(id, Pieces{}).first;
  Pieces& pieces = gathered->second;
  pieces.parts.push_back(text);
  pieces.counted += counted;
  pieces.fed = now;
  if (kind != '>') return std::nullopt;
  Whole whole{std::move(pieces.parts), pieces.counted};
  m_pieces.erase(gathered);
  return whole;
}

void LongMessages::drop(const std::string& id) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (auto at = m_pieces.find(id); at != m_pieces.end()) drop(at);
}

void LongMessages::forget() {
  GLYPHARY_MAIN_THREAD_ONLY();
  while (!m_pieces.empty()) drop(m_pieces.begin());
}

void LongMessages::let_go(Pieces& pieces) {
  for (MessageText& part : pieces.parts) release(part);
  m_held -= pieces.counted;
}

void LongMessages::drop(PiecesMap::iterator at) {
  let_go(at->second);
  m_pieces.erase(at);
}

void LongMessages::expire(Clock::time_point now) {
  for (auto at = m_pieces.begin(); at != m_pieces.end();) {
    if (now - at->second.fed < kQuietLimit) {
      ++at;
      continue;
    }
    let_go(at->second);
    at = m_pieces.erase(at);
  }
}

void LongMessages::make_room_for_one() {
  // With eight under way, the ninth pushes out the one with the oldest fed time.
  if (m_pieces.size() < kMaxUnfinished) return;
  auto stalest = std::min_element(m_pieces.begin(), m_pieces.end(),
                                  [](const auto& a, const auto& b) { return a.second.fed < b.second.fed; });
  drop(stalest);
}

}  // namespace glyphary
