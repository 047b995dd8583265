/*
 * Binds each kind of method call to the function that does its work. The lambdas only forward
 * their arguments; an awaited method also gets the completion callback moved into it, so its
 * result can come later than the call returns.
 */
#include "app/native_handlers.h"

#include "automation/platform_handler.h"
#include "methods/file_methods.h"
#include "methods/inline_methods.h"
#include "native/context.h"
#include "update/self_update.h"
#include "update/service.h"

namespace glyphary {

NativeHandlers make_native_handlers(NativeContext& context) {
  // Copied into the lambdas, so the context must outlive the returned handlers.
  NativeContext* c = &context;
  return NativeHandlers{
      .inline_method = [c](const std::string& m, const Json& a) { return run_inline_method(*c, m, a); },
      .awaited_method = [c](const std::string& m, const Json& a, Done done) { run_dialog_method(*c, m, a, std::move(done)); },
      .file_method = [](const std::string& m, const Json& a) { return run_file_method(m, a); },
      .service_action = [](const Json& a) { return run_service_action(a); },
      .self_update = [c] { return self_update(*c); },
      .platform_method = [c](const std::string& m, const Json& a) { return handle_platform_method(*c, m, a); },
  };
}

}  // namespace glyphary
