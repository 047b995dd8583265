#pragma once
// The reads of one parse of a font file's outer structure (the collection header with its face
// offsets, each face's table directory), clamped to the file and counted against a budget of about
// its own size, as the font core reads them.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace glyphary {

// Up to `length` bytes at `offset`; fewer at the end of the file or on a read error.
using FontBytesReader = std::function<std::string(std::uint64_t offset, std::uint32_t length)>;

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
  Source(const FontBytesReader& read, std::uint64_t size) : m_read(read), m_size(size), m_budget(4 * size + (1u << 22)) {}
  // Up to `length` bytes at `offset`, clamped to the file; none once the budget is spent.
  std::optional<std::string> fetch(std::uint64_t offset, std::uint64_t length);
  // Counts `ops` against the budget; false once it is spent.
  bool spend(std::uint64_t ops);
  std::uint64_t size() const { return m_size; }
  // The bytes a table's read would cover in this file.
  std::uint64_t extent(std::uint64_t offset, std::uint64_t length) const {
    return offset >= m_size ? 0 : std::min(length, m_size - offset);
  }

 private:
  const FontBytesReader& m_read;
  std::uint64_t m_size;
  std::uint64_t m_budget;
  std::uint64_t m_spent = 0;
};

}  // namespace sfnt
}  // namespace glyphary
