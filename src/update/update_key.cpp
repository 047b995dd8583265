/*
 * Turns the build's GLYPHARY_UPDATE_KEY into a view callers can test for emptiness.
 */
#include "update/update_key.h"

namespace glyphary {

std::string_view update_verification_key() { return GLYPHARY_UPDATE_KEY; }

}  // namespace glyphary
