#pragma once
#include <string>

#include "automation/target_app.h"
#include "native/context.h"
#include "native/json.h"

namespace glyphary {

// The native method `jsx`: runs the script text for the current target's kind in it and answers
// {kind, text}. A run that fails with a transient Apple Event error is repeated once, 700 ms later.
// Runs on: blocking pool.
Reply run_jsx_method(NativeContext& context, const Json& a);

// The member of `codes` named by `kind` when it is a text, else the text member `code`, else "".
std::string jsx_code_for(const Json& a, TargetKind kind);

// Whether a failed run is worth one more try: the connection was invalid, the application was not
// running, or the Apple Event timed out.
bool jsx_error_is_transient(const std::string& error);

// The error text the caller sees: "NOPERM:" + the application's name for a refused Automation,
// otherwise what follows the first "execution error:" (the whole text without it), trimmed.
std::string jsx_failure_text(const std::string& error, const std::string& app_name);

}  // namespace glyphary
