#pragma once

namespace glyphary {

// Ends the process with code 0 after 300 ms, from a detached thread, so the caller's reply still
// reaches the page. Nothing is asked of the event loop first.
void delayed_exit();

}  // namespace glyphary
