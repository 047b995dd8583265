#pragma once
// The `native` command: decodes {m, a}, runs each call as its own task, answers exactly once.
#include <cstdint>
#include <functional>
#include <string>

#include "native/json.h"
#include "native/method_table.h"
#include "native/runtime.h"

namespace glyphary {

class Dispatcher {
 public:
  Dispatcher(Runtime& runtime, MethodTable methods) : m_runtime(runtime), m_methods(std::move(methods)) {}

  // One invocation of the command with its JSON payload {m, a}. Returns at once; `done` is called
  // exactly once, on whichever thread finishes the call: for an immediate method (method table)
  // on the calling thread before `invoke` returns. A name outside the table is answered from
  // the blocking pool as not supported. A payload without a text `m` or without `a` is
  // refused before any method runs.
  void invoke(Json payload, Done done);

  // The dispatcher proper, for an already decoded call.
  void native(std::string m, Json a, Done done);

 private:
  // Runs `call` as a task on a worker, with `done` wrapped so that it answers once.
  void on_worker(Done done, std::function<void(std::uint64_t task, Done once)> call);

  Runtime& m_runtime;
  MethodTable m_methods;
};

// With thread checks on (GLYPHARY_THREAD_CHECKS), aborts unless the caller is the thread
// `method`'s home names; the dispatcher asks it before each row runs. Without them, nothing.
void check_thread_home(const NativeMethod& method);

// The framework's refusal texts.
std::string invalid_args_text(const char* key);
std::string unknown_command_text(const std::string& command);

}  // namespace glyphary
