/*
 * Runs docking ticks back to back on a named thread until destruction; `tick` does its own
 * sleeping.
 */
#include "shell/edge_dock_thread.h"

#include <pthread.h>

#include "shell/edge_dock.h"

namespace glyphary {

// `m_window` is declared before `m_thread`, so it is already set when the new thread reads it.
EdgeDockThread::EdgeDockThread(std::unique_ptr<DockWindow> window)
    : m_window(std::move(window)), m_thread([this](std::stop_token stop) {
        pthread_setname_np(pthread_self(), "edge-dock");
        EdgeDock dock(*m_window);
        while (!stop.stop_requested()) {
          try {
            dock.tick();
          } catch (...) {
            // One bad tick never ends docking.
          }
        }
      }) {}

EdgeDockThread::~EdgeDockThread() {
  m_thread.request_stop();
  m_thread.join();
}

}  // namespace glyphary
