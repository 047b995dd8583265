#pragma once
// One running copy per user: the first start holds a lock in the private folder and listens on a
// socket beside it; a later start connects, asks the first to show its window, and ends.
#include <expected>
#include <functional>
#include <string>
#include <variant>

#include "platform/unique_fd.h"

namespace glyphary {

// Held by the first running copy for its whole life. The lock is a flock, so a copy that was
// killed leaves nothing that blocks the next start.
struct InstanceClaim {
  UniqueFd lock;
  UniqueFd listener;  // accepts hand-overs from later starts
};

struct HandedOver {};

// Claims the single instance in `dir` (a private folder), or hands over to the copy that holds
// it. Writes nothing but the lock and the socket. A claim without a lock or listener (the folder
// cannot hold them) lets this copy run on its own; fails with a text only when another copy holds
// the lock but does not answer.
std::expected<std::variant<InstanceClaim, HandedOver>, std::string> claim_single_instance(const std::string& dir);

// Answers hand-overs from the main loop, running `on_reopen` on the main thread for each.
void watch_hand_overs(int listener, std::function<void()> on_reopen);

// Answers one hand-over waiting on `listener` and reports whether one arrived; runs `on_reopen`
// for it. Never blocks.
bool answer_hand_over(int listener, const std::function<void()>& on_reopen);

}  // namespace glyphary
