#pragma once
// The reads of one parse of a font file's faces, as the font core makes them: clamped to the file,
// counted against a budget of about the file's size, the bytes held bounded, and a table that
// several faces of a collection point at read once. A hostile file (thousands of faces sharing
// huge tables) costs about what a sound one of its size costs, and both sides give up on the same
// faces.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace glyphary {

// Up to `length` bytes at `offset`; fewer at the end of the file or on a read error.
using FontBytesReader = std::function<std::string(std::uint64_t offset, std::uint64_t length)>;

namespace sfnt {

inline constexpr std::uint32_t kHeader = 12;
inline constexpr std::uint32_t kRecord = 16;
// Most faces have fewer tables than this: the directory is read along with the header, and a
// longer one is read again in full.
inline constexpr std::uint32_t kGuessedTables = 32;
// Every face of a collection has its offset and a directory holding at least name and cmap.
inline constexpr std::uint32_t kSmallestDirectory = kHeader + 2 * kRecord;

class Source {
 public:
  Source(const FontBytesReader& read, std::uint64_t size);
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // Up to `length` bytes at `offset`, clamped to the file; none once the budget is spent or when
  // the bytes held would pass their bound (then no further face is started).
  std::optional<std::string> fetch(std::uint64_t offset, std::uint64_t length);
  // A whole table, read as `fetch` reads it but once per extent; null when that read failed.
  const std::string* table(std::uint64_t offset, std::uint64_t length);
  // A table the font core reads and this side does not need (the character map, OS/2, post):
  // counted as the core counts it, once per extent, not read; false when the core's read fails.
  bool count(std::uint64_t offset, std::uint64_t length);
  // Counts `ops` against the budget; false once it is spent.
  bool spend(double ops);
  // What is left to start another face with: 0 once the budget is spent or the bytes held full.
  double left() const { return m_full ? 0 : std::max(0.0, m_budget - m_spent); }

  std::uint64_t size() const { return m_size; }
  // The bytes a table's read would cover in this file.
  std::uint64_t extent(std::uint64_t offset, std::uint64_t length) const {
    return offset >= m_size ? 0 : std::min(length, m_size - offset);
  }

 private:
  struct Table {
    bool read = false;         // the read succeeded (for counted tables: would have)
    std::optional<std::string> bytes;
  };
  // Counts a read of `length` clamped bytes at `offset`, as the core's fetch does; false when it
  // fails.
  bool charge(std::uint64_t offset, std::uint64_t& length);
  Table& remembered(std::uint64_t offset, std::uint64_t length, bool want_bytes);

  const FontBytesReader& m_read;
  std::uint64_t m_size;
  // Fractions count too: the font core spends a twelfth of the name table's bytes.
  double m_budget;
  double m_spent = 0;
  std::uint64_t m_held = 0;
  bool m_full = false;
  std::map<std::pair<std::uint64_t, std::uint64_t>, Table> m_tables;
};

}  // namespace sfnt
}  // namespace glyphary
