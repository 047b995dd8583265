/*
 * Ends the process through std::_Exit, which runs no static destructors or atexit handlers.
 */
#include "platform/delayed_exit.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace glyphary {

void delayed_exit() {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::_Exit(0);
  }).detach();
}

}  // namespace glyphary
