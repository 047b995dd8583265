#include "preview/name_table.h"

#include <algorithm>

#include "platform/utf8.h"
#include "preview/font_bytes.h"

namespace glyphary {
namespace {

using font_bytes::u16;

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

bool wanted(std::uint32_t id) {
  return id >= 256 || id == 1 || id == 2 || id == 6 || id == 13 || id == 14 || id == 16 || id == 17 || id == 25;
}

}  // namespace

std::string NameTable::Slot::get(std::uint32_t id, bool last) const {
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

NameTable::NameTable(std::string_view b)
    : m_en(b, utf16_text), m_zh_simplified(b, utf16_text), m_zh_other(b, utf16_text), m_mac(b, latin1_text) {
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

std::string NameTable::first(std::initializer_list<std::pair<const Slot*, std::uint32_t>> candidates) {
  for (const auto& [slot, id] : candidates) {
    std::string text = slot->get(id);
    if (!text.empty()) return text;
  }
  return {};
}

std::string NameTable::family() const { return first({{&m_en, 16}, {&m_en, 1}, {&m_mac, 16}, {&m_mac, 1}}); }

std::string NameTable::ps() const {
  std::string text = first({{&m_en, 6}, {&m_mac, 6}});
  if (text.empty()) text = m_zh_simplified.get(6, true);  // the last simplified-Chinese one wins
  if (text.empty()) text = m_zh_other.get(6);
  return text;
}

std::string NameTable::by_id(std::uint32_t id) const { return first({{&m_en, id}, {&m_mac, id}}); }

}  // namespace glyphary
