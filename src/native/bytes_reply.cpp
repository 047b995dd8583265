/*
 * Recognises byte values in a reply and turns them into base64 through OpenSSL, one list level
 * deep.
 */
#include "native/bytes_reply.h"

#include <openssl/evp.h>

#include <algorithm>

namespace glyphary {

bool is_bytes_reply(const Json& value) {
  if (value.is_binary()) return true;
  // all_of is true for an empty list, so without this check [] would pass as bytes.
  if (!value.is_array() || value.empty()) return false;
  return std::all_of(value.begin(), value.end(), [](const Json& element) { return element.is_binary(); });
}

Json bytes_as_base64(Json value) {
  if (value.is_binary()) {
    const auto& bytes = value.get_binary();
    return Json(base64_encode(bytes.data(), bytes.size()));
  }
  if (value.is_array())
    for (Json& element : value)
      if (element.is_binary()) element = bytes_as_base64(std::move(element));
  return value;
}

std::string base64_encode(const unsigned char* bytes, std::size_t size) {
  std::string out;
  if (size == 0) return out;
  // Four characters per started group of 3 bytes: 4 bytes need 4 * 2 + 1 = 9.
  out.resize(4 * ((size + 2) / 3) + 1);  // EVP_EncodeBlock writes a final NUL
  auto* target = reinterpret_cast<unsigned char*>(out.data());
  std::size_t written = 0;
  // EVP_EncodeBlock takes an int length: encode in large slices that are multiples of 3.
  constexpr std::size_t kSlice = std::size_t(3) << 28;
  while (size > 0) {
    std::size_t part = std::min(size, kSlice);
    // Only the last slice can need "=" padding, so the slices join into one valid text; each
    // slice's NUL is overwritten by the next.
    written += static_cast<std::size_t>(EVP_EncodeBlock(target + written, bytes, static_cast<int>(part)));
    bytes += part;
    size -= part;
  }
  // Drops the last NUL, which the written count leaves out.
  out.resize(written);
  return out;
}

}  // namespace glyphary
