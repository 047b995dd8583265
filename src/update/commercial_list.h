#pragma once
#include "native/json.h"

namespace glyphary {

// Action "comlist": downloads the commercial-use list and answers {text: the list} when curl
// succeeded and printed at most 4,000,000 bytes of valid UTF-8, else {text: null}. Never fails.
// Runs on: blocking pool.
Json fetch_commercial_list();

}  // namespace glyphary
