/*
 * Recomputes the state from both flags, so clearing one leaves the window above while the other
 * holds.
 */
#include "native/on_top.h"

#include "native/flags.h"
#include "native/main_thread_host.h"
#include "native/shell.h"

namespace glyphary {

void apply_on_top(Shell& shell) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (!shell.has_main_window()) return;
  shell.set_keep_above(DOCKED_ON_TOP.load() || PINNED_ON_TOP.load());
}

}  // namespace glyphary
