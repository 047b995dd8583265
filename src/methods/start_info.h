#pragma once
#include "native/json.h"

namespace glyphary {

// `StartInfo`: the folders, version and platform the page starts from.
// Runs on: the call's worker. Reads the environment afresh at every call.
Json start_info();

}  // namespace glyphary
