/*
 * Turns a font weight into a step from 1 to 9 and finds the popup entry that fits this step and
 * slant. weight_step gives the step; choose_style_entry looks up its Chinese and English titles
 * and compares them with the entries. An upright entry must equal a title, while an italic one may
 * match by parts. No state is kept between calls.
 */
#include "coreldraw/style_choice.h"

#include <algorithm>
#include <array>
#include <functional>

#include <glib.h>

namespace glyphary {

// Indexed by step - 1: the steps run 1..9.
static constexpr std::array<const char*, 9> WEIGHT_TITLES_ZH = {"薄", "超亮体", "亮体", "常规", "中",
                                                                 "半粗体", "粗体", "超粗体", "黑"};
static constexpr std::array<const char*, 9> WEIGHT_TITLES_EN = {"Thin",   "ExtraLight", "Light",     "Normal", "Medium",
                                                                 "SemiBold", "Bold",     "ExtraBold", "Black"};

static std::uint16_t clamped(std::uint16_t weight) { return std::clamp<std::uint16_t>(weight, 100, 900); }

// Rounds to the nearest hundred, halves upward: 349 gives 3, 350 and 449 give 4, 450 gives 5.
// Clamping first keeps the result within 1 to 9.
int weight_step(std::uint16_t weight) { return (clamped(weight) + 50) / 100; }
// A step outside 1 to 9 makes at() throw std::out_of_range.
const char* weight_title_zh(int step) { return WEIGHT_TITLES_ZH.at(static_cast<std::size_t>(step - 1)); }
const char* weight_title_en(int step) { return WEIGHT_TITLES_EN.at(static_cast<std::size_t>(step - 1)); }

// The range left out, 350 to 449, is exactly the one weight_step turns into 4.
bool weight_wanted(std::uint16_t weight) {
  const auto w = clamped(weight);
  return w < 350 || w > 449;
}

static std::string lower_case(const std::string& text) {
  gchar* lowered = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = lowered ? lowered : "";
  g_free(lowered);
  return out;
}

static bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

static std::optional<std::size_t> first_where(const std::vector<std::string>& titles,
                                              const std::function<bool(const std::string&)>& test) {
  for (std::size_t i = 0; i < titles.size(); ++i)
    if (test(titles[i])) return i;
  return std::nullopt;
}

std::optional<std::size_t> choose_style_entry(const std::vector<std::string>& titles, int step, bool italic) {
  const std::string zh = weight_title_zh(step);
  const std::string en = weight_title_en(step);
  auto equals_any = [&titles](std::initializer_list<const char*> names) {
    return first_where(titles, [names](const std::string& title) {
      return std::any_of(names.begin(), names.end(), [&title](const char* name) { return title == name; });
    });
  };
  if (italic) {
    // Exact names come first here because "粗斜体" does not contain "粗体" and a bare "Italic" names no
    // weight, so the search by parts below would miss both.
    if (step == 7)
      if (auto hit = equals_any({"粗斜体", "Bold Italic"})) return hit;
    if (step == 4)
      if (auto hit = equals_any({"斜体", "Italic"})) return hit;
    return first_where(titles, [&](const std::string& title) {
      const auto lowered = lower_case(title);
      const bool slanted = contains(title, "斜") || contains(lowered, "italic") || contains(lowered, "oblique");
      return slanted && (contains(title, zh) || contains(title, en));
    });
  }
  if (auto hit = equals_any({zh.c_str()})) return hit;
  if (auto hit = equals_any({en.c_str()})) return hit;
  if (step == 4) {
    // The table's English title for step 4 is "Normal", so "Regular" needs its own attempt.
    if (auto hit = equals_any({"Regular"})) return hit;
    if (auto hit = equals_any({"常规"})) return hit;
  }
  return std::nullopt;
}

}  // namespace glyphary
