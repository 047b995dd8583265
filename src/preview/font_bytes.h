#pragma once
// Big-endian fields of font tables; a field beyond the bytes reads as 0, so a truncated table
// yields zeros, as the font core reads them.
#include <cstdint>
#include <string_view>

namespace glyphary::font_bytes {

inline std::uint32_t u16(std::string_view b, std::uint64_t o) {
  if (o + 2 > b.size()) return 0;
  return (std::uint32_t(std::uint8_t(b[o])) << 8) | std::uint8_t(b[o + 1]);
}

inline std::uint32_t u32(std::string_view b, std::uint64_t o) {
  if (o + 4 > b.size()) return 0;
  return (u16(b, o) << 16) | u16(b, o + 2);
}

constexpr std::uint32_t tag(const char (&t)[5]) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint8_t(t[3]);
}

}  // namespace glyphary::font_bytes
