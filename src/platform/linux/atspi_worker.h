#pragma once
// The AT-SPI side of the accessibility backend, run in a process of its own ("glyphary-atspi"):
// libatspi keeps one accessibility-bus connection per process, the one GTK's own bridge also uses,
// and moving libatspi to a thread of ours would move GTK's bridge with it. In its own process the
// driver has a connection of its own and GTK's bridge stays on the program's main thread.
//
// The two sides speak one JSON object per line over a socket, one request at a time:
//   {"op": "app", "pid": N}                         -> {"v": handle or null}
//   {"op": "attr", "h": handle, "name": "AXTitle"}  -> {"v": value or null}
//   {"op": "focus" | "press", "h": handle}          -> {"v": true or false}
//   {"op": "set", "h": handle, "text": "..."}       -> {"v": true or false}
// Any request may carry "drop": [handles] the program no longer holds. Values: {"s": text},
// {"b": flag}, {"p": [x, y]}, {"z": [width, height]}, {"e": handle}, {"l": [handles]}. The worker
// says {"ready": true} once connected ({"ready": false} when it cannot connect) and ends when the
// program closes its end.
#include <string_view>

#include <nlohmann/json.hpp>

namespace glyphary {

// One line of the protocol above.
using WorkerMessage = nlohmann::json;

// Serves the requests on `fd` until the other end closes it; the process's exit status.
int run_atspi_worker(int fd);

// The worker executable's name, found beside the program's own.
inline constexpr std::string_view ATSPI_WORKER_NAME = "glyphary-atspi";

}  // namespace glyphary
