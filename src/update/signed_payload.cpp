/*
 * Checks an ECDSA P-256 signature over a payload and hands out the payload's JSON object only when
 * the signature holds. Both members are decoded from base64, the signature is split into r and s,
 * and the key is built from its text and checked before OpenSSL verifies the decoded bytes. Every
 * failure on the way, from a missing member to a wrong signature, gives the same empty result, so
 * callers cannot tell them apart.
 */
#include "update/signed_payload.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/params.h>

#include <memory>
#include <string>
#include <vector>

#include "update/strict_base64.h"
#include "update/update_key.h"

namespace glyphary {
namespace {

// Turns an OpenSSL free function into a stateless unique_ptr deleter, so every early return below
// releases what was made so far.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const { Free(p); }
};
using UniqueBignum = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using UniqueGroup = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP_free>>;
using UniqueKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using UniqueKeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using UniqueDigestContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
using UniqueSignature = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG_free>>;

constexpr std::size_t kScalarSize = 32;
// An uncompressed point: one tag byte, then x and y of 32 bytes each, 65 in all.
constexpr std::size_t kPointSize = 1 + 2 * kScalarSize;

// The decoded bytes of a base64 text member, or nothing when it is absent, not a text or not
// canonical base64.
std::optional<std::string> base64_member(const Json& value, const char* key) {
  auto found = value.find(key);
  if (found == value.end() || !found->is_string()) return std::nullopt;
  return decode_base64_strict(found->get_ref<const std::string&>());
}

const unsigned char* bytes_of(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// r or s: 1 <= value < n, the order of the P-256 group.
UniqueBignum scalar_in_range(const unsigned char* bytes, const BIGNUM* order) {
  UniqueBignum value(BN_bin2bn(bytes, kScalarSize, nullptr));
  // Zero and values from the order upwards are refused here, before any signature is built.
  if (!value || BN_is_zero(value.get()) || BN_cmp(value.get(), order) >= 0) return nullptr;
  return value;
}

// The verification key from its base64 text; the point must lie on the curve.
UniqueKey public_key(std::string_view key_text) {
  std::optional<std::string> point = decode_base64_strict(key_text);
  // Only the uncompressed form, tag 4, is accepted. The size is tested first, so reading the first
  // byte is within bounds.
  if (!point || point->size() != kPointSize || (*point)[0] != '\x04') return nullptr;
  char group_name[] = "prime256v1";
  // These entries point into group_name and point rather than copying them, so both must stay
  // alive until EVP_PKEY_fromdata has run.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group_name, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point->data(), point->size()),
      OSSL_PARAM_construct_end(),
  };
  UniqueKeyContext build(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* raw = nullptr;
  if (!build || EVP_PKEY_fromdata_init(build.get()) != 1 ||
      EVP_PKEY_fromdata(build.get(), &raw, EVP_PKEY_PUBLIC_KEY, params) != 1)
    return nullptr;
  UniqueKey key(raw);
  UniqueKeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  // Checks the point itself, so a key text of the right shape but with a point off the curve is
  // refused.
  if (!check || EVP_PKEY_public_check(check.get()) != 1) return nullptr;
  return key;
}

// Standard ECDSA verification of (r, s) over SHA-256 of `message`; OpenSSL takes the pair as DER.
bool signature_holds(EVP_PKEY* key, UniqueBignum r, UniqueBignum s, const std::string& message) {
  UniqueSignature signature(ECDSA_SIG_new());
  // On success the signature owns both numbers, hence the two releases below; without them they
  // would be freed twice. On failure r and s still own them.
  if (!signature || ECDSA_SIG_set0(signature.get(), r.get(), s.get()) != 1) return false;
  r.release();
  s.release();
  int der_size = i2d_ECDSA_SIG(signature.get(), nullptr);
  if (der_size <= 0) return false;
  std::vector<unsigned char> der(static_cast<std::size_t>(der_size));
  // The encoder advances the pointer it is given, so it gets a copy and der keeps its start. The
  // earlier call with a null output only measured the length.
  unsigned char* cursor = der.data();
  if (i2d_ECDSA_SIG(signature.get(), &cursor) != der_size) return false;

  UniqueDigestContext digest(EVP_MD_CTX_new());
  if (!digest || EVP_DigestVerifyInit_ex(digest.get(), nullptr, "SHA256", nullptr, nullptr, key, nullptr) != 1)
    return false;
  // Only 1 means a match; a mismatch gives 0 and an error may give a negative value, which a plain
  // truth test would accept.
  return EVP_DigestVerify(digest.get(), der.data(), der.size(), bytes_of(message), message.size()) == 1;
}

}  // namespace

std::optional<Json> verify_signed_payload(const Json& value) {
  return verify_signed_payload(value, update_verification_key());
}

std::optional<Json> verify_signed_payload(const Json& value, std::string_view key_text) {
  if (!value.is_object()) return std::nullopt;
  std::optional<std::string> payload = base64_member(value, "payload");
  if (!payload) return std::nullopt;
  std::optional<std::string> signature = base64_member(value, "signature");
  // The signature is r and s side by side, 32 bytes each, so exactly 64; this also keeps the two
  // reads below within bounds.
  if (!signature || signature->size() != 2 * kScalarSize) return std::nullopt;

  UniqueGroup group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
  if (!group) return std::nullopt;
  // The group keeps ownership of the order, so it must outlive both range checks.
  const BIGNUM* order = EC_GROUP_get0_order(group.get());
  UniqueBignum r = scalar_in_range(bytes_of(*signature), order);
  UniqueBignum s = scalar_in_range(bytes_of(*signature) + kScalarSize, order);
  if (!r || !s) return std::nullopt;

  UniqueKey key = public_key(key_text);
  if (!key) return std::nullopt;
  if (!signature_holds(key.get(), std::move(r), std::move(s), *payload)) return std::nullopt;

  // Parsed only now: the signature covers the bytes exactly as received.
  Json parsed = Json::parse(*payload, nullptr, false);
  // A validly signed payload is still refused when it is not a JSON object, so callers can look up
  // members directly.
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace glyphary
