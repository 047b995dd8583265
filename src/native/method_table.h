#pragma once
// Every method the `native` command knows, one row each: its name, where it runs, its handler.
#include <functional>
#include <string_view>
#include <vector>

#include "native/json.h"

namespace glyphary {

enum class MethodHome {
  Immediate,      // on the thread that received the call, before `invoke` returns
  Inline,         // on the call's worker, to the end
  InlineAwaited,  // started on the worker, answered later from the main thread (file dialogs)
  Blocking,       // blocking pool (names outside the table too)
  BlockingHeld,   // blocking pool; a read's share of the budget is held until its answer is sent
};

struct NativeMethod {
  std::string_view name;
  MethodHome home;
  // Every home but InlineAwaited.
  std::function<Reply(const Json& a)> run;
  // InlineAwaited: answers through `done`, exactly once.
  std::function<void(const Json& a, Done done)> run_awaited;
};

class MethodTable {
 public:
  explicit MethodTable(std::vector<NativeMethod> rows) : m_rows(std::move(rows)) {}

  // Exact, case-sensitive, whole-name lookup; null for a name outside the table.
  const NativeMethod* find(std::string_view name) const;
  const std::vector<NativeMethod>& rows() const { return m_rows; }

 private:
  std::vector<NativeMethod> m_rows;
};

}  // namespace glyphary
