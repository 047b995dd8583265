#pragma once
// The CorelDRAW operations behind the native method `cdr`.
#include <cstdint>
#include <string>

#include "native/json.h"

namespace glyphary {

// Runs `action` for the CorelDRAW process `pid`; `name` appears only in the "AXPERM:" error.
// Runs on: blocking pool.
Reply cdr_dispatch(std::int32_t pid, const std::string& name, const std::string& action, const Json& payload);

}  // namespace glyphary
