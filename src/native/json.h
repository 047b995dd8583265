#pragma once
// The value types every native method speaks: a JSON value, or an error text meant for the user.
#include <expected>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace glyphary {

using Json = nlohmann::json;
using Reply = std::expected<Json, std::string>;

// Completes one call; called exactly once.
using Done = std::function<void(Reply)>;

inline Reply fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace glyphary
