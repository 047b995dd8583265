#pragma once
// SipHash with a chosen number of compression and finalisation rounds. Cache and link names are
// built from it, so they stay the same from one run to the next.
#include <cstdint>
#include <string_view>

namespace glyphary {

std::uint64_t siphash(int compression_rounds, int finalization_rounds, std::uint64_t k0, std::uint64_t k1,
                      std::string_view bytes);

// SipHash-1-3 with both keys 0.
inline std::uint64_t siphash13(std::string_view bytes) { return siphash(1, 3, 0, 0, bytes); }

}  // namespace glyphary
