/*
 * Keeps the latest offered update in one mutex-guarded slot; readers get a copy, so a later offer
 * cannot change it under them.
 */
#include "update/pending_update.h"

#include <mutex>

namespace glyphary {
namespace {

struct PendingUpdateSlot {
  std::mutex mutex;
  std::optional<PendingUpdate> update;
};

// Constant-initialised: empty before any code runs, no static constructor.
constinit PendingUpdateSlot PENDING_UPDATE;

}  // namespace

void set_pending_update(Json package, std::string version) {
  // Built before locking, so only the move happens under the mutex.
  PendingUpdate update{std::move(package), std::move(version)};
  std::lock_guard lock(PENDING_UPDATE.mutex);
  PENDING_UPDATE.update = std::move(update);
}

std::optional<PendingUpdate> pending_update() {
  std::lock_guard lock(PENDING_UPDATE.mutex);
  return PENDING_UPDATE.update;
}

}  // namespace glyphary
