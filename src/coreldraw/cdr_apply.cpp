#include "coreldraw/cdr_apply.h"

#include "coreldraw/cdr_font_info.h"
#include "coreldraw/cdr_messages.h"
#include "coreldraw/style_choice.h"

namespace glyphary {
namespace {

bool is_true(const Json& payload, const char* member) {
  if (!payload.is_object()) return false;
  auto it = payload.find(member);
  return it != payload.end() && it->is_boolean() && it->get<bool>();
}

std::string string_member(const Json& payload, const char* member) {
  if (!payload.is_object()) return {};
  auto it = payload.find(member);
  return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// One apply from the moment CorelDRAW is in front: the session record is held throughout.
class ApplyRun {
 public:
  ApplyRun(CdrDriver& driver, Guarded<TrialSession>::Handle& session, std::int32_t pid, const CdrFontInfo& info,
           bool continuing, AxRef app, AxRef combo)
      : m_driver(driver),
        m_kit(driver.kit()),
        m_session(session),
        m_pid(pid),
        m_info(info),
        m_continuing(continuing),
        m_app(std::move(app)),
        m_combo(std::move(combo)) {}

  Reply run();

 private:
  Reply undo_previous_try();
  AxRef find_style_popup();
  std::optional<Reply> apply_family();
  std::optional<Reply> type_family();
  std::optional<Reply> reapply_through_substitute();
  Reply apply_style();
  Reply finish(Reply reply);
  bool shows_requested_family(const std::string& value) const {
    return value == m_info.family || value == m_info.family_zh;
  }

  CdrDriver& m_driver;
  AxToolkit& m_kit;
  Guarded<TrialSession>::Handle& m_session;
  std::int32_t m_pid;
  const CdrFontInfo& m_info;
  bool m_continuing;
  AxRef m_app;
  AxRef m_combo;
  AxRef m_popup;
  AxRef m_family_field;
  AxRef m_field;
  Snapshot m_before;
  std::vector<CdrEdit> m_edits;
};

Reply success() { return Json{{"count", 1}, {"unit", "处文字"}}; }

Reply ApplyRun::run() {
  if (m_continuing && m_session->count > 0)
    if (auto undone = undo_previous_try(); !undone) return finish(undone);
  m_popup = find_style_popup();
  m_family_field = m_kit.find_by_identifier(m_app, FAMILY_FIELD_ID);
  m_before = m_kit.text_field_snapshot(m_app);
  m_field = m_family_field ? m_family_field : m_combo;
  if (auto failed = apply_family()) return finish(*failed);

  const bool substituted =
      m_family_field && !shows_requested_family(m_kit.ax_string_attr(m_family_field, "AXValue"));
  set_substitute_pid(substituted ? m_pid : 0);
  const bool style_wanted = weight_wanted(m_info.weight) || m_info.italic;
  if (substituted) return finish(style_wanted ? fail(cdr_message::substitute_shown(m_info.family_zh)) : success());
  if (!m_popup) return finish(fail(cdr_message::no_inspector(m_info.family_zh)));
  return finish(apply_style());
}

// Takes back the previous try, but only while CorelDRAW still shows it and names each of its edits
// as the newest: an edit the user made since would be undone in its place. Then the try stays,
// nothing is undone, and the apply stops with the not-in-front message.
Reply ApplyRun::undo_previous_try() {
  const auto shown = m_driver.shown_state(m_app);
  if (!shown || !m_session->shown || *shown != *m_session->shown) {
    m_session->count = 0;
    m_session->edits.clear();
    m_session->shown.reset();
    return fail(cdr_message::not_in_front);
  }
  const bool undone = m_driver.undo_edits(m_app, m_pid, m_session->edits);
  m_session->count = m_session->edits.size();
  if (!undone) return fail(cdr_message::not_in_front);
  m_session->shown.reset();
  m_kit.sleep(Milliseconds(200));
  return success();
}

AxRef ApplyRun::find_style_popup() {
  if (auto popup = m_kit.find_by_identifier(m_app, STYLE_POPUP_ID)) return popup;
  if (AxRef menu = m_kit.find_text_menu(m_kit.ax_children(m_kit.ax_element_attr(m_app, "AXMenuBar"))))
    if (AxRef item = m_kit.find_text_item(m_kit.menu_items_of(menu))) m_kit.ax_perform(item, "AXPress");
  const auto start = m_kit.now();
  for (;;) {
    if (auto popup = m_kit.find_by_identifier(m_app, STYLE_POPUP_ID)) return popup;
    if (m_kit.now() - start > Milliseconds(1500)) return nullptr;
    m_kit.sleep(Milliseconds(120));
  }
}

std::optional<Reply> ApplyRun::apply_family() {
  const std::string shown = m_kit.ax_string_attr(m_field, "AXValue");
  if (!shows_requested_family(shown)) return type_family();
  if (substitute_pid() == m_pid) return reapply_through_substitute();
  return std::nullopt;
}

std::optional<Reply> ApplyRun::type_family() {
  std::vector<std::string> names = {m_info.family_zh};
  if (m_info.family != m_info.family_zh) names.push_back(m_info.family);
  const std::string box_before = m_kit.ax_string_attr(m_combo, "AXValue");
  for (const auto& name : names) {
    switch (m_kit.type_into_field(m_combo, m_pid, name)) {
      case TypeOutcome::not_frontmost:
        return fail(cdr_message::not_in_front);
      case TypeOutcome::not_confirmed:
        continue;
      case TypeOutcome::confirmed:
        break;
    }
    // Without a family field the read-back field is the font box just typed into, which shows the
    // name whether or not CorelDRAW took it: only its staying there counts then.
    bool accepted = m_family_field && m_kit.wait_for_value(m_field, value_equals(name), Milliseconds(1500));
    if (!accepted)
      accepted = m_kit.ax_string_attr(m_combo, "AXValue") == name &&
                 !m_kit.wait_for_value(m_combo, value_differs(name), Milliseconds(300));
    if (!accepted && !m_info.has_han) accepted = m_kit.text_field_snapshot(m_app) != m_before;
    if (!accepted) continue;
    // A name the font box showed already, with nothing else changed, made no edit to take back.
    if (box_before != name || m_kit.text_field_snapshot(m_app) != m_before) m_edits.push_back(CdrEdit::family);
    m_kit.sleep(Milliseconds(150));
    return std::nullopt;
  }
  if (m_info.has_han) return fail(cdr_message::not_in_font_list(m_info.family_zh));
  set_substitute_pid(m_pid);
  return fail(cdr_message::still_substituted(m_info.family_zh));
}

// CorelDRAW already shows the name but was last left showing a substitute for it: applying the
// same name again changes nothing, so a substitute family goes in first and the name after it.
std::optional<Reply> ApplyRun::reapply_through_substitute() {
  const auto substitute = pick_substitute_family(m_driver.fonts(), m_info.family, m_info.family_zh).value_or("");
  if (m_kit.type_into_field(m_combo, m_pid, substitute) == TypeOutcome::not_frontmost)
    return fail(cdr_message::not_in_front);
  m_kit.sleep(Milliseconds(300));
  const Snapshot first = m_kit.text_field_snapshot(m_app);
  if (first != m_before) m_edits.push_back(CdrEdit::family);
  if (m_kit.type_into_field(m_combo, m_pid, m_info.family_zh) == TypeOutcome::not_frontmost)
    return fail(cdr_message::not_in_front);
  const bool confirmed =
      m_kit.wait_for_value(m_field, value_is_either(m_info.family, m_info.family_zh), Milliseconds(1500)) &&
      m_kit.text_field_snapshot(m_app) != first;
  if (!confirmed) m_kit.sleep(Milliseconds(300));
  if (m_kit.text_field_snapshot(m_app) != first) m_edits.push_back(CdrEdit::family);
  m_kit.sleep(Milliseconds(150));
  return std::nullopt;
}

Reply ApplyRun::apply_style() {
  const int step = weight_step(m_info.weight);
  const bool style_wanted = weight_wanted(m_info.weight) || m_info.italic;
  std::vector<AxRef> items;
  std::vector<std::string> titles;
  for (int attempt = 1; attempt <= 4; ++attempt) {
    if (attempt > 1) {
      m_kit.close_menu(items);
      m_kit.sleep(Milliseconds(350));
    }
    m_kit.ax_perform(m_popup, "AXPress");
    m_kit.sleep(Milliseconds(250));
    items = m_kit.menu_items_of(m_popup);
    titles = m_kit.ax_titles(items);
    auto chosen = choose_style_entry(titles, step, m_info.italic);
    if (!chosen) continue;
    const std::string& title = titles[*chosen];
    if (m_kit.ax_string_attr(m_popup, "AXValue") == title) {
      m_kit.close_menu(items);
      return success();
    }
    m_kit.ax_perform(items[*chosen], "AXPress");
    // Only a style CorelDRAW then shows is an edit to take back.
    if (m_kit.wait_for_value(m_popup, value_equals(title), Milliseconds(1500))) m_edits.push_back(CdrEdit::style);
    return success();
  }
  m_kit.close_menu(items);
  if (style_wanted || titles.size() >= 2) return fail(cdr_message::no_style_entry(m_info.family_zh));
  return success();
}

// Every way out after the undo step records, for a continuing apply, the edits this apply made and
// what CorelDRAW shows after them.
Reply ApplyRun::finish(Reply reply) {
  if (!m_continuing) return reply;
  m_session->edits.insert(m_session->edits.end(), m_edits.begin(), m_edits.end());
  m_session->count = m_session->edits.size();
  m_session->shown = m_session->count > 0 ? m_driver.shown_state(m_app) : std::nullopt;
  return reply;
}

}  // namespace

Reply cdr_apply_font(CdrDriver& driver, std::int32_t pid, const std::string& name, const Json& payload) {
  const std::string ps = string_member(payload, "ps");
  const bool trial = is_true(payload, "trial");
  const Json hint = payload.is_object() && payload.contains("hint") ? payload["hint"] : Json();
  AxToolkit& kit = driver.kit();
  if (!kit.ax_trusted(false)) return fail(cdr_message::no_permission(name));
  auto info = resolve_font_info(driver.fonts(), ps, hint);
  if (!info) return fail(info.error());
  AxRef app = kit.ax_app(pid);

  auto session = TRIAL_SESSION.lock();
  const bool continuing = trial && session->active && session->pid == pid;
  auto combo = driver.find_font_box(app, continuing);
  if (!combo) return fail(combo.error());
  auto guard = driver.bring_to_front(pid);
  if (!guard) return fail(guard.error());
  // The run ends before `guard` goes, so the focus is back with the panel before the lock is released.
  return ApplyRun(driver, session, pid, *info, continuing, app, *combo).run();
}

}  // namespace glyphary
