/*
 * Folds the input, eight bytes at a time, into four words of state and returns a 64-bit hash.
 * siphash() seeds the state from the two keys, compresses the whole blocks and one last block,
 * then runs the finalisation rounds and XORs the words. Blocks are read as little-endian on any
 * host, so the result does not depend on the machine.
 */
#include "platform/siphash.h"

#include <bit>

namespace glyphary {

namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void compress(std::uint64_t m, int rounds) {
    v3 ^= m;
    for (int i = 0; i < rounds; ++i) round();
    v0 ^= m;
  }
};

// Takes at most 8 bytes, as a larger count would shift past the word; none give 0. The bytes 01 02
// give 0x0201.
std::uint64_t load_le(const unsigned char* p, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return value;
}

}  // namespace

std::uint64_t siphash(int compression_rounds, int finalization_rounds, std::uint64_t k0, std::uint64_t k1,
                      std::string_view bytes) {
  SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // For 19 bytes this is 16: two whole blocks, leaving 3 bytes for the last one, whose top byte is
  // then 0x13.
  std::size_t full = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < full; at += 8) s.compress(load_le(data + at, 8), compression_rounds);
  // The last block holds the remaining bytes and, in its top byte, the length modulo 256.
  std::uint64_t last = load_le(data + full, bytes.size() - full) | (static_cast<std::uint64_t>(bytes.size()) << 56);
  s.compress(last, compression_rounds);
  s.v2 ^= 0xff;
  for (int i = 0; i < finalization_rounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace glyphary
