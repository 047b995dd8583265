/*
 * Holds the replies for steps that failed or went through only in part: fixed texts are constants,
 * and those that name a font or an application are functions.
 */
#pragma once
// What the CorelDRAW driver tells the user when an apply or a try-font step does not go through.
#include <string>

namespace glyphary::cdr_message {

inline std::string no_permission(const std::string& target) { return "AXPERM:" + target; }
inline constexpr const char* no_selection = "先在 CorelDRAW 里选中文字对象，或用文字工具选中一段文字。";
inline constexpr const char* no_trial_selection = "先在 CorelDRAW 里选中要试字的文字对象。";
// Also the reply when an earlier try can no longer be shown to be the newest edit, so nothing more
// is undone.
inline constexpr const char* not_in_front = "没能把 CorelDRAW 切到前面，请先点一下 CorelDRAW 的窗口再试。";
inline std::string not_in_font_list(const std::string& family_zh) {
  return "CorelDRAW 的字体列表里没有「" + family_zh + "」。刚启用的字体要重启 CorelDRAW 才能用。";
}
inline std::string still_substituted(const std::string& family_zh) {
  return "CorelDRAW 显示的仍是中文的代替字体。如果西文也没有变成「" + family_zh +
         "」，可能是 CorelDRAW 还没加载这个字体，重启 CorelDRAW 再试。";
}
// The family did change here; the apply returns this only if a weight or italic was also wanted,
// and otherwise reports success.
inline std::string substitute_shown(const std::string& family_zh) {
  return "已换成「" + family_zh +
         "」。这段文字里有这个字体没有的字（如中文），CorelDRAW 用别的字体代替显示，字重请在「文本」检查器里手动选。";
}
inline std::string no_inspector(const std::string& family_zh) {
  return "字体族已换成「" + family_zh + "」，但没能打开「文本」检查器设置字重。";
}
inline std::string no_style_entry(const std::string& family_zh) {
  return "字体族已换成「" + family_zh + "」，但 CorelDRAW 的样式列表里没有对应的字重，请在「文本」检查器里手动选。";
}

}  // namespace glyphary::cdr_message
