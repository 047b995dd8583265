#include "coreldraw/cdr_dispatch.h"

#include "coreldraw/cdr_apply.h"
#include "coreldraw/cdr_messages.h"
#include "coreldraw/cdr_operations.h"
#include "platform/platform_services.h"

namespace glyphary {
namespace {

Reply cdr_trial_start(CdrDriver& driver, std::int32_t pid, const std::string& name) {
  AxToolkit& kit = driver.kit();
  if (!kit.ax_trusted(false)) return fail(cdr_message::no_permission(name));
  auto box = driver.find_font_box(kit.ax_app(pid), true);
  if (!box) return fail(box.error());
  *TRIAL_SESSION.lock() = TrialSession{.count = 0, .pid = pid, .active = true};
  return Json(1);
}

// Undoes the session's last edits unless kept, and only while CorelDRAW still shows them and names
// each as the newest in its Undo item: an edit the user made since would be undone in their place.
// When they cannot be taken back, nothing is undone and the user is told so.
Reply cdr_trial_end(CdrDriver& driver, std::int32_t pid, const Json& payload) {
  auto session = TRIAL_SESSION.lock();
  const bool keep = payload.is_object() && payload.contains("keep") && payload["keep"].is_boolean() &&
                    payload["keep"].get<bool>();
  Reply reply = Json(true);
  if (!keep && session->active && session->pid == pid && session->count > 0) {
    AxRef app = driver.kit().ax_app(pid);
    const auto shown = driver.shown_state(app);
    auto guard = shown && session->shown && *shown == *session->shown
                     ? driver.bring_to_front(pid)
                     : std::unexpected(std::string(cdr_message::not_in_front));
    if (!guard || !driver.undo_edits(app, pid, session->edits)) reply = fail(cdr_message::not_in_front);
  }
  *session = TrialSession{};
  return reply;
}

}  // namespace

std::string cdr_list_fonts(FontFacts& facts) {
  auto names = facts.postscript_names();
  if (!names) return {};
  std::string text;
  for (std::size_t i = 0; i < names->size(); ++i) {
    if (i > 0) text += '\n';
    text += (*names)[i];
    text += "\t\t";
  }
  return text;
}

Reply cdr_dispatch(NativeContext& context, std::int32_t pid, const std::string& name, const std::string& action,
                   const Json& payload) {
  if (action == "fonts") return Json(cdr_list_fonts(context.platform.font_facts));
  if (action == "docKey" || action == "version") return Json("");
  if (action == "docFonts") return Json::array();
  CdrDriver driver(context.platform);
  if (action == "apply") return cdr_apply_font(driver, pid, name, payload);
  if (action == "trialStart") return cdr_trial_start(driver, pid, name);
  if (action == "trialEnd") return cdr_trial_end(driver, pid, payload);
  return fail("未知操作：" + action);
}

}  // namespace glyphary
