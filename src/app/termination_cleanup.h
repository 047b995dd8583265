#pragma once
// A copy ended by a signal (the session's SIGTERM, SIGHUP, Ctrl+C) still removes the fresh private
// folder it made: no later start could find it again.

namespace glyphary {

// Any thread, once, early. The signal is noted by its handler and acted on by a thread of its own,
// so it works before the event loop runs and while the main thread is busy; after the clean-up
// the signal's default action ends the process as it would have without it.
void remove_fresh_folders_on_termination();

}  // namespace glyphary
