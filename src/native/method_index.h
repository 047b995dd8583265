#pragma once
// Every method name the `native` command knows, and where each one runs.
#include <optional>
#include <string_view>

namespace glyphary {

enum class MethodHome {
  Immediate,       // on the thread that received the call, before `invoke` returns (see the index)
  Inline,          // on the call's worker, to the end
  InlineAwaited,   // started on the worker, answered later from the main thread (file dialogs)
  FileTask,        // blocking pool: run_file_method
  ServiceTask,     // blocking pool: run_service_action
  SelfUpdateTask,  // blocking pool: self_update
  PlatformTask,    // blocking pool: handle_platform_method (also every name outside the index)
};

// Exact, case-sensitive, whole-name lookup; names outside the index go to the platform task.
MethodHome method_home(std::string_view name);

}  // namespace glyphary
