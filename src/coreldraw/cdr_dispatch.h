#pragma once
// The CorelDRAW operations behind the native method `cdr`.
#include <cstdint>
#include <string>

#include "native/context.h"
#include "native/json.h"
#include "platform/font_facts.h"

namespace glyphary {

// Runs `action` for the CorelDRAW process `pid`; `name` appears only in the "AXPERM:" error.
// Runs on: blocking pool (the apply and the try-font end wait for CorelDRAW).
Reply cdr_dispatch(NativeContext& context, std::int32_t pid, const std::string& name, const std::string& action,
                   const Json& payload);

// The available PostScript names, one line each: the name and two tabs; "" without a list.
std::string cdr_list_fonts(FontFacts& facts);

}  // namespace glyphary
