/*
 * Lists the named instances of a variable face and later reads the coordinates of a chosen one.
 * Listing stores only a file position and an axis count, which the second step uses to read the
 * values straight from the file.
 */
#include "preview/fvar_table.h"

#include <algorithm>
#include <set>
#include <string>

#include "preview/font_bytes.h"

namespace glyphary {
namespace {

using font_bytes::u16;
using font_bytes::u32;

// Only the ASCII letters and digits of a name.
std::string cleaned(std::string_view text) {
  std::string out;
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  return out;
}

}  // namespace

void add_instances(std::string_view b, std::uint64_t offset, const NameTable& names, unsigned index, std::vector<NamedFace>& out) {
  const std::uint32_t axes_offset = u16(b, 4), axis_count = u16(b, 8), axis_size = u16(b, 10);
  // With 3 axes claimed and 12-byte records, (12 - 4) / 4 leaves room for 2 coordinates, so 2 are
  // noted and no read runs into the next record.
  const std::uint32_t instance_count = u16(b, 12), instance_size = u16(b, 14);
  // The coordinates that lie inside each record: a record shorter than the axes claim holds fewer.
  const std::uint32_t axes = instance_size < 4 ? 0 : std::min(axis_count, (instance_size - 4) / 4);
  std::string prefix = cleaned(names.by_id(25));
  if (prefix.empty()) prefix = cleaned(names.family());
  std::set<std::string> seen;
  const std::uint64_t first = axes_offset + std::uint64_t(axis_count) * axis_size;
  for (std::uint32_t i = 0; i < instance_count; ++i) {
    const std::uint64_t r = first + std::uint64_t(i) * instance_size;
    if (r + instance_size > b.size()) break;
    std::string style = names.by_id(u16(b, r));
    if (style.empty() || prefix.empty()) continue;
    std::string ps = prefix + "-" + cleaned(style);
    // Names are compared after cleaning: "Semi Bold" and "SemiBold" give the same name, and the
    // first in table order is kept.
    if (!seen.insert(ps).second) continue;
    // The coordinates follow two 16-bit fields, hence the 4; adding the table's offset makes the
    // position absolute in the file.
    out.push_back(NamedFace{std::move(ps), index, offset + r + 4, axes});
  }
}

std::vector<std::int32_t> instance_coordinates(const FontBytesReader& read, const NamedFace& face) {
  const std::string bytes = read(face.coordinates, 4ull * face.axes);
  std::vector<std::int32_t> coords;
  // Coordinates missing after a short read come out as 0.
  for (std::uint32_t a = 0; a < face.axes; ++a) coords.push_back(static_cast<std::int32_t>(u32(bytes, 4ull * a)));
  return coords;
}

}  // namespace glyphary
