#include "native/bounded_json.h"

namespace glyphary {

Json parse_bounded_json(std::string_view text) {
  bool too_deep = false;
  // A container past the bound is refused when it opens: from there on nothing is kept (the
  // parser still reads to the end, building nothing), and the whole text is refused.
  auto bound = [&too_deep](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth)
      too_deep = true;
    return !too_deep;
  };
  Json parsed = Json::parse(text.begin(), text.end(), bound, false);
  if (too_deep) return Json(Json::value_t::discarded);
  return parsed;
}

}  // namespace glyphary
