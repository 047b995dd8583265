#pragma once
#include <optional>
#include <string>

#include "native/json.h"

namespace glyphary {

// The update that `selfUpdate` installs: the whole package description as received in the signed
// answer, and the offered version.
struct PendingUpdate {
  Json package;
  std::string version;
};

// Replaces the content of `PENDING_UPDATE`, the one process-wide slot (empty at start, never
// emptied again). Safe from any thread; the latest call wins.
void set_pending_update(Json package, std::string version);

// A copy of `PENDING_UPDATE`, taken under its lock; nothing before the first qualifying offer.
std::optional<PendingUpdate> pending_update();

}  // namespace glyphary
