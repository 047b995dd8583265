#pragma once
#include <string_view>

#include "native/json.h"

namespace glyphary {

// Action "update": asks the service for a newer version and answers the panel's `UpdateInfo`:
// {update: null, offline: true} when the service could not be asked or refused, {update: null}
// when its answer offers nothing trustworthy, else {update: {version, notes, url[, auto: true]}}.
// A build without an update verification key asks nothing: {update: null, disabled: true}.
// A qualifying package becomes the pending update. Never fails. Runs on: blocking pool.
Json check_for_update();

// The same against `key` (the built-in key for `check_for_update()`).
Json check_for_update(std::string_view key);

// The `UpdateInfo` for an answer the service accepted: verifies its signed `update` and checks
// the payload and its package.
Json update_info_from_reply(const Json& reply);

}  // namespace glyphary
