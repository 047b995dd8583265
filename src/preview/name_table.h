#pragma once
// The naming table ("name"): the names the PostScript rule needs, read as the font core reads them.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glyphary {

// Everything a naming table can address lies in its first MiB; a face whose table is longer is
// left out, as the font core leaves it out.
inline constexpr std::uint64_t kNameTableMaxBytes = 1u << 20;

class NameTable {
 public:
  // `bytes` must outlive this.
  explicit NameTable(std::string_view bytes);

  std::string family() const;
  // The PostScript name (ID 6): English, else Macintosh, else the last simplified-Chinese one,
  // else the first other Chinese one.
  std::string ps() const;
  // Name `id` in English, else Macintosh Roman.
  std::string by_id(std::uint32_t id) const;

 private:
  // How a record's bytes are read: UTF-16, a legacy Chinese code (Windows encodings 3 and 4) or
  // Macintosh Roman.
  enum class Coding : std::uint8_t { utf16, gbk, big5, latin1 };
  struct Record {
    std::size_t start, length;
    Coding coding;
  };
  // Per name ID, the records that may fill it, decoded when asked: the first non-empty one in
  // record order (or, with `last`, in reverse order) fills the slot.
  class Slot {
   public:
    explicit Slot(std::string_view bytes) : m_bytes(bytes) {}
    void add(std::uint32_t id, Record record) { m_records[id].push_back(record); }
    std::string get(std::uint32_t id, bool last = false) const;

   private:
    std::string_view m_bytes;
    std::map<std::uint32_t, std::vector<Record>> m_records;
  };
  static std::string first(std::initializer_list<std::pair<const Slot*, std::uint32_t>> candidates);

  Slot m_en, m_zh_simplified, m_zh_other, m_mac;
};

}  // namespace glyphary
