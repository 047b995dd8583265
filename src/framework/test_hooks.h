#pragma once
// What only glyphary-test does to the web view (test_hooks.cpp); the shipped program and the
// benches link the empty version (no_test_hooks.cpp).
#include <webkit2/webkit2.h>

namespace glyphary {

// Main thread, before the page loads: the `GLYPHARY_TEST_SCRIPT` probe, run after the page's own
// scripts, the page console on standard output, and with `GLYPHARY_TEST_HOLD_PAGE` the page's first
// load held until the file it names exists.
void add_test_hooks(WebKitWebView* view);

}  // namespace glyphary
