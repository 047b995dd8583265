#pragma once
#include "native/json.h"

namespace glyphary {

// The address rule of a package: a text beginning with "https://", or with "http://" while the
// service base address is overridden. False for anything that is not a text.
bool is_allowed_package_url(const Json& value);

// Whether an offered package can be installed by `selfUpdate`: an object with an allowed `url`, a
// 64-digit hexadecimal `sha256`, an unsigned integer `size` above 0, and `parts` 1 when `parts` is
// an unsigned integer at all.
bool package_qualifies(const Json& package);

}  // namespace glyphary
