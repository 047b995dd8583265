#include "preview/face_names.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "platform/utf8.h"

namespace glyphary {
namespace {

// Big-endian fields; a field beyond the bytes reads as 0, so a truncated table yields zeros.
std::uint32_t u16(std::string_view b, std::uint64_t o) {
  if (o + 2 > b.size()) return 0;
  return (std::uint32_t(std::uint8_t(b[o])) << 8) | std::uint8_t(b[o + 1]);
}

std::uint32_t u32(std::string_view b, std::uint64_t o) {
  if (o + 4 > b.size()) return 0;
  return (u16(b, o) << 16) | u16(b, o + 2);
}

constexpr std::uint32_t tag(const char (&t)[5]) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint8_t(t[3]);
}

// The white space the font core trims from both ends of a name.
bool edge_space(std::uint32_t u) {
  return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) ||
         u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

// UTF-16 code units with NULs removed and edge space trimmed, as UTF-8 (a lone surrogate becomes
// U+FFFD, as the page's own encoding of the name would make it).
std::string units_text(std::vector<std::uint32_t> units) {
  std::erase(units, 0u);
  std::size_t begin = 0, end = units.size();
  while (begin < end && edge_space(units[begin])) ++begin;
  while (end > begin && edge_space(units[end - 1])) --end;
  std::string out;
  for (std::size_t i = begin; i < end; ++i) {
    std::uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < end && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::string utf16_text(std::string_view b, std::size_t start, std::size_t length) {
  std::vector<std::uint32_t> units(length / 2);
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = u16(b, start + 2 * i);
  return units_text(std::move(units));
}

// Macintosh Roman read as ISO-8859-1, as the font core reads it.
std::string latin1_text(std::string_view b, std::size_t start, std::size_t length) {
  std::vector<std::uint32_t> units(length);
  for (std::size_t i = 0; i < length; ++i) units[i] = std::uint8_t(b[start + i]);
  return units_text(std::move(units));
}

// Only the ASCII letters and digits of a name.
std::string cleaned(std::string_view text) {
  std::string out;
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  return out;
}

// Per name ID, the records that may fill it, decoded when asked: the first non-empty one in
// record order (or, with `last`, in reverse order) fills the slot.
class Slot {
 public:
  using Decode = std::string (*)(std::string_view, std::size_t, std::size_t);
  Slot(std::string_view bytes, Decode decode) : m_bytes(bytes), m_decode(decode) {}
  void add(std::uint32_t id, std::size_t start, std::size_t length) { m_records[id].push_back({start, length}); }
  std::string get(std::uint32_t id, bool last = false) const {
    auto found = m_records.find(id);
    if (found == m_records.end()) return {};
    const auto& list = found->second;
    for (std::size_t k = 0; k < list.size(); ++k) {
      const auto& [start, length] = list[last ? list.size() - 1 - k : k];
      std::string text = m_decode(m_bytes, start, length);
      if (!text.empty()) return text;
    }
    return {};
  }

 private:
  std::string_view m_bytes;
  Decode m_decode;
  std::map<std::uint32_t, std::vector<std::pair<std::size_t, std::size_t>>> m_records;
};

// The names the PostScript rule needs, read as the font core reads them.
class FaceNames {
 public:
  explicit FaceNames(std::string_view b) : m_en(b, utf16_text), m_zh_simplified(b, utf16_text), m_zh_other(b, utf16_text), m_mac(b, latin1_text) {
    const std::uint32_t count = u16(b, 2);
    const std::uint32_t string_offset = u16(b, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t r = 6 + 12ull * i;
      if (r >= b.size()) break;
      const std::uint32_t platform = u16(b, r), encoding = u16(b, r + 2), language = u16(b, r + 4), id = u16(b, r + 6);
      if (!wanted(id)) continue;
      const std::size_t length = u16(b, r + 8);
      const std::size_t start = string_offset + u16(b, r + 10);
      if (start + length > b.size()) continue;
      if (platform == 0 || platform == 3) {
        if (id == 13 || id == 14) continue;  // the licence text: not a name
        if (platform == 0 || language == 0x409)
          m_en.add(id, start, length);
        else if (language == 0x804)
          m_zh_simplified.add(id, start, length);
        else if (language == 0x404 || language == 0xC04 || language == 0x1004 || language == 0x1404)
          m_zh_other.add(id, start, length);
        else if (language == 0x411 || language == 0x412)
          continue;  // Japanese and Korean names never name the face
        else if (id == 6)
          m_en.add(id, start, length);  // a PostScript name in any other language still names the face
      } else if (platform == 1 && encoding == 0 && language == 0) {
        m_mac.add(id, start, length);
      }
    }
  }

  std::string family() const { return first({{&m_en, 16}, {&m_en, 1}, {&m_mac, 16}, {&m_mac, 1}}); }
  std::string ps() const {
    std::string text = first({{&m_en, 6}, {&m_mac, 6}});
    if (text.empty()) text = m_zh_simplified.get(6, true);  // the last simplified-Chinese one wins
    if (text.empty()) text = m_zh_other.get(6);
    return text;
  }
  std::string by_id(std::uint32_t id) const { return first({{&m_en, id}, {&m_mac, id}}); }

 private:
  static bool wanted(std::uint32_t id) {
    return id >= 256 || id == 1 || id == 2 || id == 6 || id == 13 || id == 14 || id == 16 || id == 17 || id == 25;
  }
  static std::string first(std::initializer_list<std::pair<const Slot*, std::uint32_t>> candidates) {
    for (const auto& [slot, id] : candidates) {
      std::string text = slot->get(id);
      if (!text.empty()) return text;
    }
    return {};
  }

  Slot m_en, m_zh_simplified, m_zh_other, m_mac;
};

// Reads clamped to the file, counted against a budget of about the file's own size.
class Source {
 public:
  Source(const FontBytesReader& read, std::uint64_t size) : m_read(read), m_size(size), m_budget(4 * size + (1u << 22)) {}
  std::optional<std::string> fetch(std::uint64_t offset, std::uint64_t length) {
    if (offset >= m_size) return std::string();
    length = std::min(length, m_size - offset);
    if (!spend(length)) return std::nullopt;
    return m_read(offset, static_cast<std::uint32_t>(length));
  }
  bool spend(std::uint64_t ops) {
    m_spent += ops;
    return m_spent <= m_budget;
  }
  std::uint64_t size() const { return m_size; }

 private:
  const FontBytesReader& m_read;
  std::uint64_t m_size;
  std::uint64_t m_budget;
  std::uint64_t m_spent = 0;
};

constexpr std::uint32_t kHeader = 12;
constexpr std::uint32_t kRecord = 16;
constexpr std::uint32_t kGuessedTables = 32;
constexpr std::uint32_t kSmallestDirectory = kHeader + 2 * kRecord;
// No real name or fvar table comes near these; a longer one is read only this far.
constexpr std::uint64_t kNameLimit = 4u << 20;
constexpr std::uint64_t kFvarLimit = 1u << 20;

struct Extent {
  std::uint64_t offset = 0, length = 0;
};

// The instances of a variable face, or none; `names` is the face's name lookup.
void add_instances(std::string_view b, const FaceNames& names, unsigned index, std::vector<NamedFace>& out) {
  const std::uint32_t axes_offset = u16(b, 4), axis_count = u16(b, 8), axis_size = u16(b, 10);
  const std::uint32_t instance_count = u16(b, 12), instance_size = u16(b, 14);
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
    if (!seen.insert(ps).second) continue;
    NamedFace face{ps, index, {}};
    for (std::uint32_t a = 0; a < axis_count; ++a) face.coords.push_back(static_cast<std::int32_t>(u32(b, r + 4 + 4ull * a)));
    out.push_back(std::move(face));
  }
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
    auto name_bytes = src.fetch(name->offset, std::min(name->length, kNameLimit));
    if (!name_bytes || !src.spend(name_bytes->size() / 12)) break;
    FaceNames names(*name_bytes);
    std::size_t before = out.size();
    if (fvar) {
      if (auto fvar_bytes = src.fetch(fvar->offset, std::min(fvar->length, kFvarLimit))) {
        if (!src.spend(u16(*fvar_bytes, 12))) break;
        add_instances(*fvar_bytes, names, index, out);
      }
    }
    // A variable face is listed by its instances; its own name still finds it at the default.
    std::string ps = names.ps();
    bool listed = false;
    for (std::size_t k = before; k < out.size(); ++k) listed = listed || out[k].ps == ps;
    if (!listed) out.push_back(NamedFace{ps, index, {}});
  }
  return out;
}

}  // namespace glyphary
