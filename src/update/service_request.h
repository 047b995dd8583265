#pragma once
#include <optional>
#include <string>

#include "native/json.h"

namespace glyphary {

// Sends one POST request to the service at the base address followed by `path`, with the body
// {"platform":"mac","product":"quillon-app"} plus `members` (which replace those of the same name).
// Gives the service's answer object when its `ok` is exactly true; nothing when the request was
// not accepted, whatever the reason (no curl, no network, an answer that is not a JSON object).
// Blocks for up to curl's 15-second limit.
std::optional<Json> post_service_request(const std::string& path, const Json& members = Json::object());

}  // namespace glyphary
