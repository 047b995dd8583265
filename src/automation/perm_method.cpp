#include "automation/perm_method.h"

#include "automation/target.h"
#include "native/args.h"
#include "native/unsupported.h"

namespace glyphary {

// With no design application running there is nothing to ask about: every action but "settings"
// answers "norun". The permission probe, the settings panes and the reset are not served here.
Reply run_perm_method(NativeContext& context, const Json& a) {
  const std::string action = string_arg(a, "action");
  if (action != "settings" && !current_target(context)) return Json{{"state", "norun"}, {"apps", Json::array()}};
  return unsupported_method("perm");
}

}  // namespace glyphary
