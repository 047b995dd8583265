/*
 * Routes a native method name to its implementation by comparing names in turn and returns the
 * handler's reply; a name that matches nothing gets the unsupported reply.
 */
#include "automation/platform_handler.h"

#include "automation/cdr_method.h"
#include "automation/jsx_method.h"
#include "automation/perm_method.h"
#include "automation/target.h"
#include "fonts/font_methods.h"
#include "native/unsupported.h"

namespace glyphary {

Reply handle_platform_method(NativeContext& context, const std::string& m, const Json& a) {
  // Names match exactly, letter case included.
  if (m == "jsx") return run_jsx_method(context, a);
  if (m == "cdr") return run_cdr_method(context, a);
  if (m == "perm") return run_perm_method(context, a);
  if (m == "target") return target_reply(context);
  // These three share one handler, so the name goes along to tell them apart.
  if (m == "fontOn" || m == "fontOff" || m == "remote") return run_font_method(context, m, a);
  return unsupported_method(m);
}

}  // namespace glyphary
