#include "native/dispatcher.h"

#include <atomic>
#include <memory>

#include "native/answer_hold.h"
#include "native/main_thread_host.h"
#include "native/method_table.h"
#include "native/unsupported.h"

namespace glyphary {

std::string invalid_args_text(const char* key) {
  return std::string("invalid args `") + key + "` for command `native`: command native missing required key " + key;
}

std::string unknown_command_text(const std::string& command) {
  return "command " + command + " not found";
}

void check_thread_home(const NativeMethod& method) {
#ifdef GLYPHARY_THREAD_CHECKS
  const RuntimeThread here = current_runtime_thread();
  const char* home = "";
  switch (method.home) {
    case MethodHome::Immediate:
      // The thread that received the call: the main thread in the program, whose loop routes
      // every page message.
      if (here == RuntimeThread::None) return check_main_thread(std::string(method.name).c_str());
      home = "the thread that received the call";
      break;
    case MethodHome::Inline:
    case MethodHome::InlineAwaited:
      if (here == RuntimeThread::Worker) return;
      home = "a runtime worker";
      break;
    case MethodHome::Blocking:
    case MethodHome::BlockingHeld:
      if (here == RuntimeThread::Blocking) return;
      home = "the blocking pool";
      break;
  }
  thread_contract_broken(std::string(method.name).c_str(), home);
#else
  (void)method;
#endif
}

void Dispatcher::invoke(Json payload, Done done) {
  const bool is_object = payload.is_object();
  auto m = is_object ? payload.find("m") : payload.end();
  if (!is_object || m == payload.end() || !m->is_string()) {
    done(fail(invalid_args_text("m")));
    return;
  }
  auto a = payload.find("a");
  if (a == payload.end()) {
    done(fail(invalid_args_text("a")));
    return;
  }
  // Moved, never copied: a copy walks the value level by level, and the text may be megabytes.
  native(m->get<std::string>(), std::move(*a), std::move(done));
}

void Dispatcher::native(std::string m, Json a, Done done) {
  const NativeMethod* method = m_methods.find(m);
  if (!method) {
    on_worker(std::move(done), [this, m = std::move(m)](std::uint64_t, Done once) {
      m_runtime.spawn_blocking([m] { return unsupported_method(m); }, std::move(once));
    });
    return;
  }
  switch (method->home) {
    case MethodHome::Immediate: {
      // Still a task of its own: it takes the next task number, so a failure reads as any other.
      const std::uint64_t task = m_runtime.next_task_number();
      check_thread_home(*method);
      done(run_guarded(task, [&] { return method->run(a); }));
      return;
    }
    case MethodHome::Inline:
      on_worker(std::move(done), [method, a = std::move(a)](std::uint64_t task, Done once) {
        check_thread_home(*method);
        once(run_guarded(task, [&] { return method->run(a); }));
      });
      return;
    case MethodHome::InlineAwaited:
      on_worker(std::move(done), [method, a = std::move(a)](std::uint64_t task, Done once) {
        check_thread_home(*method);
        Reply started = run_guarded(task, [&]() -> Reply {
          method->run_awaited(a, once);
          return Json();
        });
        if (!started) once(std::move(started));
      });
      return;
    case MethodHome::Blocking:
      on_worker(std::move(done), [this, method, a = std::move(a)](std::uint64_t, Done once) mutable {
        m_runtime.spawn_blocking(
            [method, a = std::move(a)] {
              check_thread_home(*method);
              return method->run(a);
            },
            std::move(once));
      });
      return;
    case MethodHome::BlockingHeld:
      on_worker(std::move(done), [this, method, a = std::move(a)](std::uint64_t, Done once) mutable {
        // The bytes of a read stay counted in their budget until the answer has been sent on.
        m_runtime.spawn_blocking(
            [method, a = std::move(a)] {
              check_thread_home(*method);
              begin_answer_hold();
              return method->run(a);
            },
            [once = std::move(once)](Reply reply) {
              once(std::move(reply));
              end_answer_hold();
            });
      });
      return;
  }
}

void Dispatcher::on_worker(Done done, std::function<void(std::uint64_t task, Done once)> call) {
  m_runtime.spawn([done = std::move(done), call = std::move(call)](std::uint64_t task) mutable {
    // A method that throws ends its task abnormally: answer with the failure text, never twice.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    Done once = [answered, done = std::move(done)](Reply reply) {
      if (!answered->exchange(true)) done(std::move(reply));
    };
    call(task, std::move(once));
  });
}

}  // namespace glyphary
