#include "methods/byte_ranges_path.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "methods/file_reading.h"
#include "platform/os_error.h"
#include "platform/percent_decoding.h"

namespace glyphary {
namespace {

BytesAnswer refused(std::string text) { return BytesAnswer{kBytesRefused, std::move(text), nullptr}; }

// A count as `read` takes one in a list: plain decimal digits within 64 bits.
std::optional<std::uint64_t> count_of(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "<offset>-<length>,..." into `ranges`; false with errno as `read` refuses a list (E2BIG for too
// many ranges, judged before their form; EINVAL for anything but pairs of counts).
bool parse_ranges(std::string_view text, std::vector<ByteRange>& ranges) {
  if (text.empty()) return true;
  std::size_t count = 1;
  for (char c : text) count += c == ',';
  if (count > kMaxRanges) {
    errno = E2BIG;
    return false;
  }
  ranges.reserve(count);
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view token = text.substr(0, comma);
    const std::size_t dash = token.find('-');
    auto offset = dash == std::string_view::npos ? std::nullopt : count_of(token.substr(0, dash));
    auto length = dash == std::string_view::npos ? std::nullopt : count_of(token.substr(dash + 1));
    if (!offset || !length) {
      errno = EINVAL;
      return false;
    }
    ranges.push_back({*offset, *length});
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

void put_u32(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value >> 24));
  out.push_back(static_cast<char>(value >> 16));
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value));
}

}  // namespace

BytesAnswer answer_byte_ranges(std::string_view query) {
  // "p" names the file, "r" its ranges; each at most once. Without "r" nothing is read.
  std::optional<std::string_view> path_text, ranges_text;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    auto* field = key == "p" ? &path_text : key == "r" ? &ranges_text : nullptr;
    if (!field) continue;
    if (*field) return refused(os_error_text(EINVAL));
    *field = value;
  }
  std::vector<ByteRange> ranges;
  if (!parse_ranges(ranges_text.value_or(""), ranges)) return refused(os_error_text(errno));
  std::uint64_t total_asked = 0;
  for (const ByteRange& r : ranges) {
    if (r.length > kMaxBytesPathRead - total_asked) return refused(kBytesPathTooMuch);
    total_asked += r.length;
  }
  auto path = percent_decoded(path_text.value_or(""));
  if (!path) return refused(os_error_text(EINVAL));
  auto read = read_ranges_held(*path, ranges);
  if (!read) return refused(std::move(read.error()));
  std::size_t total = 4 + 4 * read->parts.size();
  for (const auto& part : read->parts) total += part.size();
  BytesAnswer answer;
  answer.body.reserve(total);
  put_u32(answer.body, static_cast<std::uint32_t>(read->parts.size()));
  // Every part fits: one answer carries at most the read budget, far below 4 GiB.
  for (const auto& part : read->parts) put_u32(answer.body, static_cast<std::uint32_t>(part.size()));
  for (auto& part : read->parts) {
    answer.body.append(reinterpret_cast<const char*>(part.data()), part.size());
    Json::binary_t().swap(part);
  }
  answer.share = std::move(read->share);
  return answer;
}

}  // namespace glyphary
