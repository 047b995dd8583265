#include "platform/siphash.h"

#include <gtest/gtest.h>

#include <string>

namespace glyphary {
namespace {

std::string counting_bytes(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(i & 0xff));
  return bytes;
}

// SipHash-1-3 with zero keys; expected values from an independent implementation (CPython's
// bytes hash with hash randomisation off). Lengths cover empty tails, full blocks and long input.
TEST(SipHash13, MatchesAnIndependentImplementation) {
  const std::pair<std::string, std::uint64_t> cases[] = {
      {"a", 0x407448d2b89b1813ull},
      {"abcdefg", 0x6db12aae9070f506ull},
      {"abcdefgh", 0x3f7b849c0b8e35eaull},
      {counting_bytes(15), 0xf30eb725bb91c9eaull},
      {counting_bytes(16), 0x8972188433a5c5b7ull},
      {counting_bytes(256) + counting_bytes(256), 0x5f7fccf65fb272f4ull},
      {"/字体/a.ttf\xff", 0x992a7ece6874f363ull},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(siphash13(bytes), expected);
  }
}

// The reference vectors of SipHash-2-4 (key 00..0f) pin down the key and round handling.
TEST(SipHash, MatchesTheReferenceVectorsWithTwoAndFourRounds) {
  const std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
  EXPECT_EQ(siphash(2, 4, k0, k1, ""), 0x726fdb47dd0e0e31ull);
  EXPECT_EQ(siphash(2, 4, k0, k1, counting_bytes(15)), 0xa129ca6149be45e5ull);
}

}  // namespace
}  // namespace glyphary
