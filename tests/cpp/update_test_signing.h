#pragma once
// Signs test payloads with the test key pair of tests/fixtures/update, whose public half a test
// build trusts, and builds the `SignedPayload` objects the service would send.
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "native/json.h"

namespace glyphary::test {

inline std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(GLYPHARY_SOURCE_DIR) + "/tests/fixtures/update/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string test_verification_key() {
  std::string key = read_fixture("test-verification-key.txt");
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  return key;
}

inline std::string base64(const std::string& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// A 32-byte big-endian scalar.
inline std::string scalar_bytes(const BIGNUM* value) {
  std::string bytes(32, '\0');
  BN_bn2binpad(value, reinterpret_cast<unsigned char*>(bytes.data()), 32);
  return bytes;
}

// The order n of the P-256 group, big-endian.
inline std::string group_order_bytes() {
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  std::string bytes = scalar_bytes(EC_GROUP_get0_order(group));
  EC_GROUP_free(group);
  return bytes;
}

// r || s (64 bytes) over SHA-256 of `message`, made with `key`, or with the test key when null.
inline std::string sign_raw(const std::string& message, EVP_PKEY* key = nullptr) {
  EVP_PKEY* own = nullptr;
  if (!key) {
    std::string pem = read_fixture("test-signing-key.pem");
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    own = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!own) throw std::runtime_error("test signing key unreadable");
    key = own;
  }
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::size_t size = 0;
  EVP_DigestSignInit_ex(context, nullptr, "SHA256", nullptr, nullptr, key, nullptr);
  EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  std::string der(size, '\0');
  EVP_DigestSign(context, reinterpret_cast<unsigned char*>(der.data()), &size,
                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(own);

  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
  ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(size));
  std::string raw = scalar_bytes(ECDSA_SIG_get0_r(signature)) + scalar_bytes(ECDSA_SIG_get0_s(signature));
  ECDSA_SIG_free(signature);
  return raw;
}

// {payload, signature} for the exact bytes `payload`, signed by the test key.
inline Json signed_payload(const std::string& payload) {
  return {{"payload", base64(payload)}, {"signature", base64(sign_raw(payload))}};
}

inline Json signed_payload(const Json& payload) { return signed_payload(payload.dump()); }

}  // namespace glyphary::test
