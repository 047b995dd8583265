/*
 * Binds each method name to its handler. The handlers keep a pointer to the context, so it must
 * outlive the returned table; `target` ignores its arguments, while the others receive them
 * unchanged.
 */
#include "automation/automation_methods.h"

#include "automation/cdr_method.h"
#include "automation/jsx_method.h"
#include "automation/perm_method.h"
#include "automation/target.h"

namespace glyphary {

std::vector<NativeMethod> automation_methods(NativeContext& context) {
  NativeContext* c = &context;
  return {
      {"jsx", MethodHome::Blocking, [c](const Json& a) { return run_jsx_method(*c, a); }},
      {"target", MethodHome::Blocking, [c](const Json&) -> Reply { return target_reply(*c); }},
      {"perm", MethodHome::Blocking, [c](const Json& a) { return run_perm_method(*c, a); }},
      {"cdr", MethodHome::Blocking, [c](const Json& a) { return run_cdr_method(*c, a); }},
  };
}

}  // namespace glyphary
