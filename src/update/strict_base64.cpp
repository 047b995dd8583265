#include "update/strict_base64.h"

#include <openssl/evp.h>

#include <climits>

namespace glyphary {
namespace {

// The value of one alphabet character, or -1.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// OpenSSL's decoder skips white space and does not insist on zero unused bits, so the canonical
// form is proven here first and the decoder then only turns characters into bytes.
bool is_canonical(std::string_view text, std::size_t& padding) {
  if (text.size() % 4 != 0) return false;
  padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string_view body = text.substr(0, text.size() - padding);
  for (char c : body)
    if (sextet(c) < 0) return false;
  if (padding == 0) return true;
  // With one "=" the last character carries 4 bits of data, with two "=" it carries 2.
  int last = sextet(body.back());
  int unused_mask = padding == 1 ? 0x03 : 0x0f;
  return (last & unused_mask) == 0;
}

}  // namespace

std::optional<std::string> decode_base64_strict(std::string_view text) {
  std::size_t padding = 0;
  if (!is_canonical(text, padding)) return std::nullopt;
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX) return std::nullopt;
  std::string bytes(text.size() / 4 * 3, '\0');
  int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (written < 0 || static_cast<std::size_t>(written) != bytes.size()) return std::nullopt;
  bytes.resize(bytes.size() - padding);
  return bytes;
}

}  // namespace glyphary
