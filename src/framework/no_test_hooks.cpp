/*
 * Supplies an add_test_hooks that leaves the web view untouched.
 */
#include "framework/test_hooks.h"

namespace glyphary {

void add_test_hooks(WebKitWebView*) {}

}  // namespace glyphary
