/*
 * Splits a line into runs and shapes them in logical order, adding up advances to know when the
 * width limit is reached. Each character gets a face from the caller, a level from the bidi step
 * and a script from its neighbours; a change in any of them starts a new run. One HarfBuzz buffer
 * is reused for every run, so a shaper must not be used by two threads at once.
 */
#include "preview/line_shaper.h"

#include <cstdint>

#include "preview/bidi_levels.h"

namespace glyphary {
namespace {

// Each character's script for shaping: common characters (spaces, digits, punctuation) and marks
// take the script of the characters before them, or at the start, of the first ones after.
std::vector<hb_script_t> scripts_of(const std::u32string& text) {
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> out(text.size(), HB_SCRIPT_COMMON);
  hb_script_t last = HB_SCRIPT_COMMON;
  std::size_t first_real = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const hb_script_t script = hb_unicode_script(funcs, text[i]);
    if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) {
      last = script;
      first_real = std::min(first_real, i);
    }
    out[i] = last;
  }
  // In "(a) б" the opening bracket takes Latin from the "a" after it, while the closing bracket
  // and space already have it. Text with no real script stays common throughout.
  for (std::size_t i = 0; i < first_real && first_real < text.size(); ++i) out[i] = out[first_real];
  return out;
}

}  // namespace

LineShaper::LineShaper() : m_buffer(hb_buffer_create()) {}

LineShaper::~LineShaper() { hb_buffer_destroy(m_buffer); }

ShapedLine LineShaper::shape(const std::u32string& text, const std::vector<PreviewFace*>& faces, FT_Pos limit) {
  ShapedLine line;
  const BidiLevels bidi = BidiLevels::of(text);
  const std::vector<hb_script_t> scripts = scripts_of(text);
  line.rtl = bidi.rtl;
  line.spaces = bidi.spaces;
  FT_Pos pen = 0;
  for (std::size_t start = 0; start < text.size();) {
    // Checked before a run, not inside it, so the last run may pass the limit but is complete; the
    // line is marked as not whole only when text remains.
    if (pen >= limit) {
      line.whole = false;
      break;
    }
    std::size_t end = start + 1;
    // The face list must hold a non-null entry for every character, as it is indexed by text
    // position and dereferenced below.
    while (end < text.size() && faces[end] == faces[start] && bidi.levels[end] == bidi.levels[start] && scripts[end] == scripts[start])
      ++end;
    ShapedLine::Run& run = line.runs.emplace_back();
    run.start = static_cast<std::uint32_t>(start);
    run.end = static_cast<std::uint32_t>(end);
    run.level = bidi.levels[start];
    shape_run(text, scripts[start], *faces[start], run);
    for (const ShapedLine::Glyph& glyph : run.glyphs) pen += glyph.advance;
    start = end;
  }
  return line;
}

void LineShaper::shape_run(const std::u32string& text, hb_script_t script, PreviewFace& face, ShapedLine::Run& run) {
  // Clears the previous run's glyphs, direction, script and language, which would otherwise carry
  // over.
  hb_buffer_reset(m_buffer);
  // The whole text is passed with the run's range, so HarfBuzz sees the characters around it,
  // which matters for joining scripts such as Arabic, and clusters count from the start of the
  // text.
  hb_buffer_add_utf32(m_buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()), run.start,
                      static_cast<int>(run.end - run.start));
  hb_buffer_set_direction(m_buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (script != HB_SCRIPT_COMMON) hb_buffer_set_script(m_buffer, script);
  // Fills only what is still unset, such as the language, so the direction and script chosen above
  // stand.
  hb_buffer_guess_segment_properties(m_buffer);
  hb_shape(face.hb, m_buffer, nullptr, 0);
  unsigned count = 0;
  // Both arrays belong to the buffer and are overwritten by the next run, so their values are
  // copied out. Right-to-left glyphs arrive in visual order, left to right.
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(m_buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(m_buffer, nullptr);
  run.glyphs.reserve(count);
  // HarfBuzz gives a ligature and a character with its marks one cluster, numbered by where it
  // starts in the text.
  for (unsigned g = 0; g < count; ++g)
    run.glyphs.push_back(ShapedLine::Glyph{&face, info[g].codepoint, pos[g].x_advance, pos[g].x_offset, pos[g].y_offset, info[g].cluster});
}

}  // namespace glyphary
