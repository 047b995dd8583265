/*
 * Turns a query string into a PreviewRequest. Pairs are split and decoded first, then the required
 * names, the path, the UTF-8 and the numbers are checked, and the request is filled in only once
 * all of that has passed. A value that cannot be read answers 400, while a number that is merely
 * out of range is clamped.
 */
#include "preview/preview_request.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "platform/percent_decoding.h"
#include "platform/utf8.h"

namespace glyphary {
namespace {

std::optional<double> number(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  // The whole text must be the number, so "12px" and an empty value fail; from_chars also reads
  // "inf" and "nan", which the last test turns away.
  if (error != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The first `limit` code points of valid UTF-8 `text`.
std::string first_chars(const std::string& text, std::size_t limit) {
  // Counts code points but cuts at a byte offset, so no character is split: "é漢a" with a limit of
  // 2 stops at byte 5.
  std::size_t at = 0;
  for (std::size_t count = 0; at < text.size() && count < limit; ++count) next_code_point(text, at);
  return text.substr(0, at);
}

}  // namespace

std::expected<PreviewRequest, int> parse_preview_query(std::string_view query) {
  // The first value of each name counts, as URLSearchParams.get answers.
  std::map<std::string, std::string> params;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    // Split before decoding, so an encoded "&" or "=" stays part of its value.
    std::string name = form_decoded(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : form_decoded(pair.substr(eq + 1));
    params.emplace(std::move(name), std::move(value));
  }
  auto get = [&](const char* name) -> const std::string* {
    auto found = params.find(name);
    return found == params.end() ? nullptr : &found->second;
  };
  const std::string *f = get("f"), *p = get("p"), *t = get("t"), *s = get("s"), *r = get("r"), *n = get("n"), *w = get("w");
  if (!f || !p || !t || !s || !r) return std::unexpected(400);
  if (f->empty() || f->front() != '/') return std::unexpected(400);
  // The path is not among these, since a Linux file name need not be UTF-8.
  for (const std::string* text : {p, t, n})
    if (text && !is_valid_utf8(*text)) return std::unexpected(400);
  auto size = number(*s);
  auto ratio = number(*r);
  if (!size || !ratio) return std::unexpected(400);
  auto width = w ? number(*w) : std::optional(0.0);
  if (!width) return std::unexpected(400);
  PreviewRequest request;
  request.file = *f;
  request.ps = *p;
  request.text = first_chars(*t, kPreviewMaxChars + 1);
  // Clamped before rounding, so 1e300 becomes 256 instead of overflowing the int.
  request.size = static_cast<int>(std::lround(std::clamp(*size, double(kPreviewSizeMin), double(kPreviewSizeMax))));
  request.ratio = std::clamp(*ratio, kPreviewRatioMin, kPreviewRatioMax);
  // Only an exact 0 means no limit; 0.4 and -5 both become 1.
  if (*width != 0) request.width = static_cast<int>(std::lround(std::clamp(*width, 1.0, double(kPreviewMaxWidth))));
  if (n) request.fallback_text = first_chars(*n, kPreviewMaxChars + 1);
  return request;
}

}  // namespace glyphary
