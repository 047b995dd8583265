#include "automation/cdr_dispatch.h"

namespace glyphary {

// This platform has no Accessibility trust to drive CorelDRAW with and no CoreText font list, so
// the actions that need either answer as they do without them; the rest answer their fixed values.
Reply cdr_dispatch(std::int32_t, const std::string& name, const std::string& action, const Json&) {
  if (action == "fonts") return Json("");
  if (action == "apply" || action == "trialStart") return fail("AXPERM:" + name);
  if (action == "trialEnd") return Json(true);
  if (action == "docKey" || action == "version") return Json("");
  if (action == "docFonts") return Json::array();
  return fail("未知操作：" + action);
}

}  // namespace glyphary
