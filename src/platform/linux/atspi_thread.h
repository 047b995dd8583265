#pragma once
// The one thread that owns libatspi, which is not thread-safe: it runs a GMainContext of its own
// (never the GTK main thread's) and every AT-SPI call is marshalled to it.
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace glyphary {

class AtspiThread {
 public:
  AtspiThread();
  ~AtspiThread();
  AtspiThread(const AtspiThread&) = delete;
  AtspiThread& operator=(const AtspiThread&) = delete;

  GMainContext* context() const { return m_context; }
  bool on_owner_thread() const { return std::this_thread::get_id() == m_thread.get_id(); }

  // Queues `work` on the owning thread without waiting (releases of AT-SPI objects).
  void post(std::function<void()> work);

  // Runs `work` on the owning thread and waits for its result.
  template <class Work>
  std::invoke_result_t<Work&> call(Work&& work) {
    using Result = std::invoke_result_t<Work&>;
    if (on_owner_thread()) return work();
    auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Work>(work));
    std::future<Result> result = task->get_future();
    post([task] { (*task)(); });
    return result.get();
  }

 private:
  GMainContext* m_context = nullptr;
  GMainLoop* m_loop = nullptr;
  std::thread m_thread;
};

}  // namespace glyphary
