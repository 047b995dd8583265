#pragma once
// Reaching the native methods by name, as the dispatcher does, without a dispatcher.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/native_methods.h"
#include "fake_native_context.h"
#include "framework/headless_shell.h"
#include "native/method_table.h"
#include "native/runtime.h"
#include "native/unsupported.h"

namespace glyphary {

// Runs the row named `m` of `rows` on this thread; a name outside them is not supported.
inline Reply run_row(const std::vector<NativeMethod>& rows, std::string_view m, const Json& a) {
  for (const NativeMethod& row : rows)
    if (row.name == m) return row.run(a);
  return unsupported_method(std::string(m));
}

// The program's method table with each row's handler swapped for `handler(name, home)`: the
// program's names and homes, the work the test's own.
inline MethodTable program_table_with(
    const std::function<NativeMethod(std::string_view name, MethodHome home)>& handler) {
  static Runtime runtime(1);
  static HeadlessShell shell([](const Json&) {}, [](int) {});
  static FakeNativeContext fakes(runtime, shell);
  const MethodTable program = make_native_methods(fakes.context);
  std::vector<NativeMethod> rows;
  for (const NativeMethod& row : program.rows()) rows.push_back(handler(row.name, row.home));
  return MethodTable(std::move(rows));
}

}  // namespace glyphary
