#pragma once
// Window `main` stays above other windows while the user pins it or edge docking holds it.
namespace glyphary {

class Shell;

// Main thread. Sets the window's always-on-top state to DOCKED_ON_TOP or PINNED_ON_TOP.
void apply_on_top(Shell& shell);

}  // namespace glyphary
