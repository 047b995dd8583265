/*
 * Picks the script for the target's kind, runs it, repeats it once after an error that may pass,
 * and turns the final error into the caller's text. When there is a second run, only its result
 * counts.
 */
#include "automation/jsx_method.h"

#include <chrono>
#include <thread>

#include "automation/jsx_script.h"
#include "automation/output_text.h"
#include "automation/target.h"
#include "native/args.h"

namespace glyphary {

std::string jsx_code_for(const Json& a, TargetKind kind) {
  const Json& codes = member_arg(a, "codes");
  // A string for this kind wins even when it is empty; `code` is used only when the entry is not a
  // string.
  const Json& code = member_arg(codes, kind_text(kind));
  if (code.is_string()) return code.get<std::string>();
  return string_arg(a, "code");
}

bool jsx_error_is_transient(const std::string& error) {
  // The parentheses keep the numbers whole, so "(-6001)" does not match "(-600)".
  for (const char* code : {"(-609)", "(-600)", "(-1712)"})
    if (error.find(code) != std::string::npos) return true;
  return false;
}

std::string jsx_failure_text(const std::string& error, const std::string& app_name) {
  if (error == "NOPERM") return "NOPERM:" + app_name;
  static constexpr std::string_view kMarker = "execution error:";
  auto at = error.find(kMarker);
  std::string_view rest = error;
  // From "0:5: execution error: Stop. (-2700)" this leaves " Stop. (-2700)", and trimming removes
  // the leading space.
  if (at != std::string::npos) rest.remove_prefix(at + kMarker.size());
  return trim_white_space(rest);
}

Reply run_jsx_method(NativeContext& context, const Json& a) {
  // This copy serves the whole call, the retry included, even if the target changes meanwhile.
  auto target = current_target(context);
  if (!target) return fail("没有找到正在运行的 Photoshop、Illustrator 或 InDesign。");
  const std::string code = jsx_code_for(a, target->kind);

  auto ran = run_jsx_script(*target, code);
  if (!ran && jsx_error_is_transient(ran.error())) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ran = run_jsx_script(*target, code);
  }
  if (!ran) return fail(jsx_failure_text(ran.error(), target->name));
  return Json{{"kind", kind_text(target->kind)}, {"text", *ran}};
}

}  // namespace glyphary
