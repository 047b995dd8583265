#pragma once
#include <string_view>

namespace glyphary {

// The service's ECDSA P-256 public key that signed update answers must verify against: 88
// characters of base64 of the uncompressed SEC 1 point. Fixed when the program is built and never
// taken from the environment or a file, so nothing on the machine can swap it. Empty when the
// build was given no key; then no answer verifies.
std::string_view update_verification_key();

}  // namespace glyphary
