/*
 * Posts the work with a promise the task owns, then blocks the caller on the matching future until
 * an answer, an exception or a broken promise ends the wait.
 */
#include "native/main_thread_call.h"

#include <future>
#include <memory>

#include "native/shell.h"

namespace glyphary {

Reply call_on_main(Shell& shell, std::function<Reply()> work) {
  // The promise lives in the posted task: dropping the task unanswered breaks the promise.
  auto promise = std::make_shared<std::promise<Reply>>();
  std::future<Reply> answer = promise->get_future();
  // std::function needs a copyable target and std::promise is move-only, hence the shared pointer.
  struct Task {
    std::shared_ptr<std::promise<Reply>> promise;
    std::function<Reply()> work;
    void operator()() {
      try {
        promise->set_value(work());
      } catch (...) {
        // Rethrown by `answer.get()` on the waiting thread.
        promise->set_exception(std::current_exception());
      }
      promise.reset();
    }
  };
  if (!shell.post_to_main(Task{std::move(promise), std::move(work)}))
    return fail("failed to post the task to the main thread: the event loop has ended");
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return fail("receiving on a closed channel");
  }
}

}  // namespace glyphary
