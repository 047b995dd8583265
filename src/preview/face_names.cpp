#include "preview/face_names.h"

#include <algorithm>
#include <map>
#include <optional>

#include "preview/font_bytes.h"
#include "preview/fvar_table.h"
#include "preview/name_table.h"

namespace glyphary {
namespace {

using font_bytes::tag;
using font_bytes::u16;
using font_bytes::u32;
using namespace sfnt;

// The cmap is not read here, but a face whose cmap is longer than any real one (8 MiB) is left
// out, as the font core leaves it out.
constexpr std::uint64_t kCmapTableMaxBytes = 8u << 20;

struct Extent {
  std::uint64_t offset = 0, length = 0;
};

}  // namespace

bool face_within_bounds(std::uint64_t name_extent, std::uint64_t cmap_extent) {
  return name_extent <= kNameTableMaxBytes && cmap_extent <= kCmapTableMaxBytes;
}

std::vector<TableRecord> face_tables(const FontBytesReader& read, std::uint64_t size, unsigned index) {
  std::vector<TableRecord> out;
  std::string head = read(0, kHeader);
  std::uint64_t offset = 0;
  if (u32(head, 0) == tag("ttcf")) {
    if (index >= u32(head, 8)) return out;
    offset = u32(read(kHeader + 4ull * index, 4), 0);
  } else if (index != 0) {
    return out;
  }
  const std::uint32_t count = u16(read(offset, kHeader), 4);
  std::string records = read(offset + kHeader, kRecord * count);
  std::map<std::uint32_t, TableRecord> by_tag;
  for (std::uint32_t i = 0; i < count && (i + 1ull) * kRecord <= records.size(); ++i) {
    const std::uint64_t r = std::uint64_t(kRecord) * i;
    TableRecord record{u32(records, r), u32(records, r + 8), u32(records, r + 12)};
    if (record.offset < size) by_tag[record.tag] = record;
  }
  for (const auto& [t, record] : by_tag) out.push_back(record);
  return out;
}

std::vector<NamedFace> named_faces(const FontBytesReader& read, std::uint64_t size) {
  Source src(read, size);
  std::vector<NamedFace> out;
  auto head = src.fetch(0, kHeader + kRecord * kGuessedTables);
  if (!head) return out;
  const std::uint32_t magic = u32(*head, 0);
  if (magic == tag("wOFF") || magic == tag("wOF2")) return out;

  std::vector<std::uint64_t> offsets{0};
  if (magic == tag("ttcf")) {
    std::uint64_t n = u32(*head, 8);
    // A corrupt count must not turn into a read of gigabytes.
    n = std::min<std::uint64_t>(n, size > kHeader ? (size - kHeader) / (4 + kSmallestDirectory) : 0);
    auto list = src.fetch(kHeader, 4 * n);
    if (!list) return out;
    offsets.assign(n, 0);
    for (std::uint64_t i = 0; i < n; ++i) offsets[i] = u32(*list, 4 * i);
  }

  for (unsigned index = 0; index < offsets.size(); ++index) {
    auto dir_bytes = src.fetch(offsets[index], kHeader + kRecord * kGuessedTables);
    if (!dir_bytes) break;  // the budget is spent: every further face would fail the same way
    std::string b = std::move(*dir_bytes);
    const std::uint32_t tables = u16(b, 4);
    std::uint64_t at = kHeader;
    if (kHeader + std::uint64_t(kRecord) * tables > b.size() && b.size() == kHeader + kRecord * kGuessedTables) {
      auto longer = src.fetch(offsets[index] + kHeader, std::uint64_t(kRecord) * tables);
      if (!longer) break;
      b = std::move(*longer);
      at = 0;
    }
    if (!src.spend(std::min<std::uint64_t>(tables, b.size() / kRecord))) break;
    std::optional<Extent> name, cmap, fvar;
    for (std::uint32_t i = 0; i < tables; ++i) {
      const std::uint64_t r = at + std::uint64_t(kRecord) * i;
      if (r >= b.size()) break;
      const std::uint32_t t = u32(b, r);
      Extent e{u32(b, r + 8), u32(b, r + 12)};
      if (t == tag("name")) name = e;
      else if (t == tag("cmap")) cmap = e;
      else if (t == tag("fvar")) fvar = e;
    }
    if (!name || !cmap) continue;
    if (!face_within_bounds(src.extent(name->offset, name->length), src.extent(cmap->offset, cmap->length))) continue;
    auto name_bytes = src.fetch(name->offset, name->length);
    if (!name_bytes || !src.spend(name_bytes->size() / 12)) break;
    NameTable names(*name_bytes);
    std::size_t before = out.size();
    if (fvar && src.extent(fvar->offset, fvar->length) <= kFvarTableMaxBytes) {
      if (auto fvar_bytes = src.fetch(fvar->offset, fvar->length)) {
        if (!src.spend(u16(*fvar_bytes, 12))) break;
        add_instances(*fvar_bytes, names, index, out);
      }
    }
    // A variable face is listed by its instances; its own name still finds it at the default.
    std::string ps = names.ps();
    bool known = false;
    for (std::size_t k = before; k < out.size(); ++k) known = known || out[k].ps == ps;
    if (!known) out.push_back(NamedFace{ps, index, {}, out.size() == before});
  }
  return out;
}

}  // namespace glyphary
