#include "preview/face_names.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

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
// The smallest OS/2 and post tables the core reads, and what it reads of them.
constexpr std::uint64_t kOs2Bytes = 64;
constexpr std::uint64_t kPostBytes = 16;
// The core parses the faces of a collection this many at a time, and starts no further group once
// its budget is spent.
constexpr std::uint64_t kFacesAtOnce = 8;

struct Extent {
  std::uint64_t offset = 0, length = 0;
};

// The named faces of the face whose directory starts at `offset` (`head`, when given, holds its
// first bytes already); empty when the core leaves the face out.
std::vector<NamedFace> parse_face(Source& src, std::uint64_t offset, const std::string* head, unsigned index) {
  std::string b;
  if (head) {
    b = *head;
  } else if (auto read = src.fetch(offset, kHeader + kRecord * kGuessedTables)) {
    b = std::move(*read);
  } else {
    return {};
  }
  const std::uint32_t tables = u16(b, 4);
  std::uint64_t at = kHeader;
  if (kHeader + std::uint64_t(kRecord) * tables > b.size() && b.size() == kHeader + kRecord * kGuessedTables) {
    auto longer = src.fetch(offset + kHeader, std::uint64_t(kRecord) * tables);
    if (!longer) return {};
    b = std::move(*longer);
    at = 0;
  }
  if (!src.spend(std::min<double>(tables, double(b.size()) / kRecord))) return {};
  std::optional<Extent> name, cmap, os2, post, fvar;
  for (std::uint32_t i = 0; i < tables; ++i) {
    const std::uint64_t r = at + std::uint64_t(kRecord) * i;
    if (r >= b.size()) break;
    const std::uint32_t t = u32(b, r);
    const Extent e{u32(b, r + 8), u32(b, r + 12)};
    if (t == tag("name")) name = e;
    else if (t == tag("cmap")) cmap = e;
    else if (t == tag("OS/2")) os2 = e;
    else if (t == tag("post")) post = e;
    else if (t == tag("fvar")) fvar = e;
  }
  if (!name || !cmap) return {};
  if (src.extent(name->offset, name->length) > kNameTableMaxBytes || src.extent(cmap->offset, cmap->length) > kCmapTableMaxBytes)
    return {};
  if (fvar && src.extent(fvar->offset, fvar->length) > kFvarTableMaxBytes) fvar.reset();

  // The reads the core makes for a face, in its order: any that fails leaves the face out, but
  // for the variation table's, which leaves it under its own names.
  const std::string* name_bytes = src.table(name->offset, name->length);
  bool read = name_bytes != nullptr;
  read = src.count(cmap->offset, cmap->length) && read;
  if (os2 && os2->length >= kOs2Bytes) read = src.count(os2->offset, kOs2Bytes) && read;
  if (post && post->length >= kPostBytes) read = src.count(post->offset, kPostBytes) && read;
  const std::string* fvar_bytes = fvar ? src.table(fvar->offset, fvar->length) : nullptr;
  if (!read) return {};
  // Records and instances are walked per face, even where faces share the tables.
  if (!src.spend(double(name_bytes->size()) / 12 + (fvar_bytes ? u16(*fvar_bytes, 12) : 0))) return {};

  NameTable names(*name_bytes);
  std::vector<NamedFace> out;
  if (fvar_bytes) add_instances(*fvar_bytes, fvar->offset, names, index, out);
  // A variable face is listed by its instances; its own name still finds it at the default.
  std::string ps = names.ps();
  const bool instance = std::any_of(out.begin(), out.end(), [&](const NamedFace& face) { return face.ps == ps; });
  if (!instance) out.push_back(NamedFace{std::move(ps), index, 0, 0, out.empty()});
  return out;
}

}  // namespace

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

FaceList named_faces(const FontBytesReader& read, std::uint64_t size) {
  Source src(read, size);
  FaceList out;
  auto head = src.fetch(0, kHeader + kRecord * kGuessedTables);
  if (!head) return out;
  const std::uint32_t magic = u32(*head, 0);
  if (magic == tag("wOFF") || magic == tag("wOF2")) return out;
  if (magic != tag("ttcf")) {
    out.append(out.add(parse_face(src, 0, &*head, 0)));
    return out;
  }

  // A corrupt count must not turn into a read of gigabytes or a million face parses.
  const std::uint64_t n = std::min<std::uint64_t>(u32(*head, 8), size > kHeader ? (size - kHeader) / (4 + kSmallestDirectory) : 0);
  std::string list;
  if (kHeader + 4 * n <= head->size()) {
    list = head->substr(kHeader);
  } else if (auto fetched = src.fetch(kHeader, 4 * n)) {
    list = std::move(*fetched);
  } else {
    return out;
  }
  // A face listed again is the face parsed before, under the index it was first listed at.
  std::unordered_map<std::uint32_t, std::uint32_t> parsed;
  for (std::uint64_t i = 0; i < n && src.left() > 0; i += kFacesAtOnce) {
    for (std::uint64_t k = i; k < std::min(n, i + kFacesAtOnce); ++k) {
      const std::uint32_t offset = u32(list, 4 * k);
      auto [known, fresh] = parsed.try_emplace(offset, 0);
      if (fresh) known->second = out.add(parse_face(src, offset, nullptr, static_cast<unsigned>(k)));
      out.append(known->second);
    }
  }
  return out;
}

}  // namespace glyphary
