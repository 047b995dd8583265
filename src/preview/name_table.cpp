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

// The text with NULs removed and edge space trimmed, as the font core cleans a name.
std::string cleaned(std::string text) {
  std::erase(text, '\0');
  std::size_t begin = 0, end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    if (!edge_space(next_code_point(text, at))) {
      if (end == 0) begin = from;
      end = at;
    }
  }
  return text.substr(begin, end - begin);
}

std::string utf16_text(std::string_view b, std::size_t start, std::size_t length) {
  std::u16string units;
  units.reserve(length / 2);
  // NULs go before the units are paired, as the font core drops them from the units.
  for (std::size_t i = 0; i < length / 2; ++i)
    if (char16_t u = char16_t(u16(b, start + 2 * i))) units.push_back(u);
  return cleaned(utf16_to_utf8(units));
}

// Windows names in the PRC (encoding 3) or Big5 (encoding 4) code, single-byte characters padded
// with a zero byte, read in that code; a record that is not valid in it is read as UTF-16, as
// fontconfig reads it.
std::string legacy_text(std::string_view b, std::size_t start, std::size_t length, const char* charset) {
  if (auto text = utf8_from_charset(b.substr(start, length), charset)) return cleaned(std::move(*text));
  return utf16_text(b, start, length);
}

// Macintosh Roman read as ISO-8859-1, as the font core reads it.
std::string latin1_text(std::string_view b, std::size_t start, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) append_utf8(out, std::uint8_t(b[start + i]));
  return cleaned(std::move(out));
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
    const auto& [start, length, coding] = list[last ? list.size() - 1 - k : k];
    std::string text = coding == Coding::gbk    ? legacy_text(m_bytes, start, length, "GB18030")
                       : coding == Coding::big5 ? legacy_text(m_bytes, start, length, "BIG5")
                       : coding == Coding::latin1 ? latin1_text(m_bytes, start, length)
                                                  : utf16_text(m_bytes, start, length);
    if (!text.empty()) return text;
  }
  return {};
}

NameTable::NameTable(std::string_view b) : m_en(b), m_zh_simplified(b), m_zh_other(b), m_mac(b) {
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
      const Record record{start, length,
                          platform == 3 && encoding == 3   ? Coding::gbk
                          : platform == 3 && encoding == 4 ? Coding::big5
                                                           : Coding::utf16};
      if (platform == 0 || language == 0x409)
        m_en.add(id, record);
      else if (language == 0x804)
        m_zh_simplified.add(id, record);
      else if (language == 0x404 || language == 0xC04 || language == 0x1004 || language == 0x1404)
        m_zh_other.add(id, record);
      else if (language == 0x411 || language == 0x412)
        continue;  // Japanese and Korean names never name the face
      else if (id == 6)
        m_en.add(id, record);  // a PostScript name in any other language still names the face
    } else if (platform == 1 && encoding == 0 && language == 0) {
      m_mac.add(id, {start, length, Coding::latin1});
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
