#pragma once
// The work behind each place a method can run; the dispatcher picks one by the method index.
// Tests hand the dispatcher their own handlers; the program wires its own in app/native_handlers.
#include <functional>
#include <string>

#include "native/json.h"

namespace glyphary {

struct NativeHandlers {
  // Runs on: the call's worker.
  std::function<Reply(const std::string& m, const Json& a)> inline_method;
  // Starts on the call's worker and answers through `done` later, without holding the worker.
  std::function<void(const std::string& m, const Json& a, Done done)> awaited_method;
  // Runs on: blocking pool.
  std::function<Reply(const std::string& m, const Json& a)> file_method;
  std::function<Reply(const Json& a)> service_action;
  std::function<Reply()> self_update;
  std::function<Reply(const std::string& m, const Json& a)> platform_method;
};

}  // namespace glyphary
