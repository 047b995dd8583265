#pragma once
// The process-wide switches that native methods set and the window code reads. They start from
// these values at every start; the host layer replays the user's choices through native methods.
#include <atomic>

namespace glyphary {

inline std::atomic<bool> QUITTING{false};
inline std::atomic<bool> CLOSE_TO_BACKGROUND{true};
inline std::atomic<bool> PINNED_ON_TOP{false};
inline std::atomic<bool> DIALOG_OPEN{false};
inline std::atomic<bool> DOCK_ENABLED{true};
inline std::atomic<bool> DOCKED_ON_TOP{false};  // written only by the edge-docking thread

}  // namespace glyphary
