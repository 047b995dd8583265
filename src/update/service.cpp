#include "update/service.h"

#include "native/args.h"
#include "update/commercial_list.h"
#include "update/update_check.h"

namespace glyphary {

Reply run_service_action(const Json& a) {
  std::string action = string_arg(a, "action");
  try {
    if (action == "update") return check_for_update();
    if (action == "comlist") return fetch_commercial_list();
  } catch (const std::exception&) {
    // Neither action fails towards the panel: whatever went wrong counts as nothing found.
    if (action == "update") return Json{{"update", nullptr}};
    return Json{{"text", nullptr}};
  }
  if (action.empty()) return fail("缺少服务操作。");
  return fail("不支持的服务操作：" + action);
}

}  // namespace glyphary
