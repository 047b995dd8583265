/*
 * Keeps one thread id for the process and compares callers with it. Until `mark_main_thread` runs
 * it holds the default id, which no running thread has: `on_main_thread` then answers false, while
 * `check_main_thread` lets every caller pass.
 */
#include "native/main_thread_host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace glyphary {
namespace {

std::atomic<std::thread::id> g_main_thread{};

}  // namespace

void mark_main_thread() { g_main_thread = std::this_thread::get_id(); }

bool on_main_thread() {
  const std::thread::id main = g_main_thread.load();
  return main != std::thread::id() && main == std::this_thread::get_id();
}

void check_main_thread(const char* function) {
  const std::thread::id main = g_main_thread.load();
  if (main == std::thread::id() || main == std::this_thread::get_id()) return;
  thread_contract_broken(function, "the main thread");
}

void thread_contract_broken(const char* function, const char* home) {
  std::fprintf(stderr, "%s runs on %s only\n", function, home);
  std::abort();
}

}  // namespace glyphary
