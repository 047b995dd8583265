#pragma once
// The action "apply": sets the family and style of the text selected in CorelDRAW by driving its
// user interface, counting the edits it makes so a try-font session can take them back.
#include <cstdint>
#include <string>

#include "coreldraw/cdr_operations.h"
#include "native/json.h"

namespace glyphary {

// {"count": 1, "unit": "处文字"}, or one of the driver's messages. Runs on: blocking pool (waits for CorelDRAW).
Reply cdr_apply_font(CdrDriver& driver, std::int32_t pid, const std::string& name, const Json& payload);

}  // namespace glyphary
