/*
 * Runs a callable on a pthread with a chosen stack size, which std::thread cannot set, and blocks
 * until it ends. A record on the caller's stack carries the callable in and any failure out; the
 * join is what keeps that record alive long enough.
 */
#include "app/big_stack_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>

namespace glyphary {
namespace {

struct ThreadCall {
  const std::function<void()>* body;
  std::string error;
  bool failed = false;
};

// Catches everything, because an exception leaving a thread's start routine would end the process.
void* thread_main(void* arg) {
  auto* call = static_cast<ThreadCall*>(arg);
  try {
    (*call->body)();
  } catch (const std::exception& e) {
    call->failed = true;
    call->error = e.what();
  } catch (...) {
    call->failed = true;
    call->error = "unknown failure";
  }
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  ThreadCall call{&body, {}, false};
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, thread_main, &call);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error code and does not set errno.
  if (rc != 0) return std::unexpected(std::string("failed to spawn thread: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (call.failed) return std::unexpected("the context thread ended abnormally: " + call.error);
  return {};
}

}  // namespace glyphary
