#pragma once
#include <optional>
#include <string_view>

#include "native/json.h"

namespace glyphary {

// Checks a `SignedPayload` {payload, signature} against the built-in verification key and gives
// the JSON object inside, or nothing. Every failure gives the same nothing.
std::optional<Json> verify_signed_payload(const Json& value);

// The same against `key`: 88 characters of base64 of an uncompressed P-256 point.
std::optional<Json> verify_signed_payload(const Json& value, std::string_view key);

}  // namespace glyphary
