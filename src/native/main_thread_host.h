#pragma once
// The main thread, as the native side and the window code both reach it: posting to it, the exit
// request, and whether window `main` is there. Builds with thread checks (the project option
// GLYPHARY_THREAD_CHECKS) abort when what is documented "main thread only" runs elsewhere.
#include <functional>
#include <thread>

namespace glyphary {

class MainThreadHost {
 public:
  virtual ~MainThreadHost() = default;

  // Any thread. Runs `task` on the main thread; false when it cannot be posted.
  virtual bool post_to_main(std::function<void()> task) = 0;
  // Any thread. Asks the event loop to end and the process to exit with `code`.
  virtual void request_exit(int code) = 0;
  // Main thread only.
  virtual bool has_main_window() = 0;
};

// Names the calling thread the main thread: the event loop's, for the rest of the process.
void mark_main_thread();
// True on the thread named the main thread; false anywhere before one is named.
bool on_main_thread();
// Aborts when a main thread has been named and the caller is another thread.
void check_main_thread(const char* function);
// Aborts the process: `function` ran on a thread its contract excludes (`home` says where it runs).
[[noreturn]] void thread_contract_broken(const char* function, const char* home);

}  // namespace glyphary

#ifdef GLYPHARY_THREAD_CHECKS
#define GLYPHARY_MAIN_THREAD_ONLY() ::glyphary::check_main_thread(__func__)
#else
#define GLYPHARY_MAIN_THREAD_ONLY() ((void)0)
#endif
