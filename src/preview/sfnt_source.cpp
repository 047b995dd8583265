#include "preview/sfnt_source.h"

namespace glyphary::sfnt {
namespace {

// Reads cost about the file's own size: four operations a byte, plus a base for small files.
constexpr double kBudgetPerByte = 4;
constexpr double kBudgetBase = 1 << 22;
// The bytes one parse holds at most: the tables of a collection stay until its last face is
// parsed. Real collections of CJK faces hold a few MiB of the tables read here.
constexpr std::uint64_t kHeldMax = std::uint64_t(64) << 20;

}  // namespace

Source::Source(const FontBytesReader& read, std::uint64_t size)
    : m_read(read), m_size(size), m_budget(kBudgetPerByte * double(size) + kBudgetBase) {}

bool Source::spend(double ops) {
  m_spent += ops;
  return m_spent <= m_budget;
}

bool Source::charge(std::uint64_t offset, std::uint64_t& length) {
  length = offset >= m_size ? 0 : std::min(length, m_size - offset);
  if (length == 0) return true;
  if (!spend(double(length))) return false;
  if (m_held + length > kHeldMax) {
    m_full = true;
    return false;
  }
  m_held += length;
  return true;
}

std::optional<std::string> Source::fetch(std::uint64_t offset, std::uint64_t length) {
  if (!charge(offset, length)) return std::nullopt;
  if (length == 0) return std::string();
  return m_read(offset, length);
}

Source::Table& Source::remembered(std::uint64_t offset, std::uint64_t length, bool want_bytes) {
  auto [at, fresh] = m_tables.try_emplace({offset, length});
  Table& table = at->second;
  if (fresh) table.read = charge(offset, length);
  // Counted before and wanted now: the read is paid for already.
  if (want_bytes && table.read && !table.bytes) table.bytes = m_read(offset, extent(offset, length));
  return table;
}

const std::string* Source::table(std::uint64_t offset, std::uint64_t length) {
  Table& table = remembered(offset, length, true);
  return table.read ? &*table.bytes : nullptr;
}

bool Source::count(std::uint64_t offset, std::uint64_t length) { return remembered(offset, length, false).read; }

}  // namespace glyphary::sfnt
