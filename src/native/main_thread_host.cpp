#include "native/main_thread_host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace glyphary {
namespace {

std::atomic<std::thread::id> g_main_thread{};

}  // namespace

void mark_main_thread() { g_main_thread = std::this_thread::get_id(); }

void check_main_thread(const char* function) {
  const std::thread::id main = g_main_thread.load();
  if (main == std::thread::id() || main == std::this_thread::get_id()) return;
  std::fprintf(stderr, "%s runs on the main thread only\n", function);
  std::abort();
}

}  // namespace glyphary
