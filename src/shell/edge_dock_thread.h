#pragma once
// The edge-docking thread with the view of the desktop it ticks over, owned together: the thread
// runs an `EdgeDock` until its owner goes, and the view goes after it.
#include <memory>
#include <thread>

#include "shell/dock_window.h"

namespace glyphary {

class EdgeDockThread {
 public:
  // Starts ticking over `window` at once.
  explicit EdgeDockThread(std::unique_ptr<DockWindow> window);
  // Stops after the tick at hand (at most a slide and a pause, a few hundred milliseconds) and
  // joins the thread, then frees the window, on the caller's thread.
  ~EdgeDockThread();
  EdgeDockThread(const EdgeDockThread&) = delete;
  EdgeDockThread& operator=(const EdgeDockThread&) = delete;

 private:
  std::unique_ptr<DockWindow> m_window;
  std::jthread m_thread;
};

}  // namespace glyphary
