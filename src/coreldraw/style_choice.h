#pragma once
// Which entry of CorelDRAW's style popup matches a face's weight and slant.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glyphary {

// The weight step 1..9 of a weight, clamped to 100..900 first.
int weight_step(std::uint16_t weight);
// The step's style titles, Chinese and English.
const char* weight_title_zh(int step);
const char* weight_title_en(int step);
// Whether a weight asks for a style other than the regular one (clamped weight below 350 or above 449).
bool weight_wanted(std::uint16_t weight);

// The position of the entry to choose among `titles`, by weight step and slant; nothing when none fits.
std::optional<std::size_t> choose_style_entry(const std::vector<std::string>& titles, int step, bool italic);

}  // namespace glyphary
