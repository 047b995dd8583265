/*
 * Binds the update actions to their method names; the selfUpdate entry keeps a pointer to the
 * context, which must therefore outlive the table.
 */
#include "update/update_methods.h"

#include "update/self_update.h"
#include "update/service.h"

namespace glyphary {

std::vector<NativeMethod> update_methods(NativeContext& context) {
  NativeContext* c = &context;
  return {
      {"service", MethodHome::Blocking, [](const Json& a) { return run_service_action(a); }},
      {"selfUpdate", MethodHome::Blocking, [c](const Json&) { return self_update(*c); }},
  };
}

}  // namespace glyphary
