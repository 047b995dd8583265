/*
 * Passes a call on only while CorelDRAW is the current target. A missing payload becomes an empty
 * object; one of any other type goes through as it is.
 */
#include "automation/cdr_method.h"

#include "automation/target.h"
#include "coreldraw/cdr_dispatch.h"
#include "native/args.h"

namespace glyphary {

Reply run_cdr_method(NativeContext& context, const Json& a) {
  auto target = current_target(context);
  if (!target || target->kind != TargetKind::CorelDraw) return fail("没有找到正在运行的 CorelDRAW。");
  Json payload = a.is_object() && a.contains("payload") ? a["payload"] : Json::object();
  return cdr_dispatch(context, target->pid, target->name, string_arg(a, "action"), payload);
}

}  // namespace glyphary
