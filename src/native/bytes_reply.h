#pragma once
// Bytes in a reply: methods answer them as JSON binary values (alone, or as the elements of a
// list); a transport that carries text turns them into standard base64.
#include <cstddef>
#include <string>

#include "native/json.h"

namespace glyphary {

// A byte value, or a non-empty list of them, as opposed to any other JSON.
bool is_bytes_reply(const Json& value);

// Byte values, alone or as the elements of a list, turned into base64 texts; other values as they are.
Json bytes_as_base64(Json value);

// Standard base64 (RFC 4648, "=" padding, no line breaks).
std::string base64_encode(const unsigned char* bytes, std::size_t size);

}  // namespace glyphary
