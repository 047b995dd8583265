// Signed answers: base64 read strictly, the signature checked over the exact payload bytes with
// the key, and only then the JSON object taken out.
#include <gtest/gtest.h>

#include <functional>

#include "update/signed_payload.h"
#include "update/strict_base64.h"
#include "update_test_signing.h"

namespace glyphary {
namespace {

using test::base64;
using test::sign_raw;
using test::test_verification_key;

struct Base64Case {
  const char* name;
  const char* text;
  // nullopt means the text is refused, which differs from the empty string: empty text decodes
  // successfully to no bytes.
  std::optional<std::string> bytes;
};

TEST(UpdateBase64, OnlyTheCanonicalFormDecodes) {
  // The rows with unused bits are the subtle ones. In "Zg==" the g stands for 100000, whose last
  // four bits are dropped and are zero. In "Zh==" the h stands for 100001; a lenient decoder would
  // drop the set bit and also answer "f", so two texts would mean the same bytes. "Zm9=" fails
  // likewise, as 9 is 111101 and its last two bits are unused.
  const Base64Case cases[] = {
      {"empty", "", ""},
      {"two pads", "Zg==", "f"},
      {"one pad", "Zm8=", "fo"},
      {"no pad", "Zm9v", "foo"},
      {"all alphabet", "+/+/", "\xfb\xff\xbf"},
      {"missing pad", "Zg=", std::nullopt},
      {"pad left out", "Zg", std::nullopt},
      {"surplus pad", "Zm9v====", std::nullopt},
      {"three pads", "Z===", std::nullopt},
      {"unused bits set, two pads", "Zh==", std::nullopt},
      {"unused bits set, one pad", "Zm9=", std::nullopt},
      {"pad in the middle", "Zg==Zg==", std::nullopt},
      {"white space", "Zm9v\n", std::nullopt},
      {"inner space", "Zm 9v", std::nullopt},
      {"url alphabet", "-_8=", std::nullopt},
  };
  for (const Base64Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_base64_strict(c.text), c.bytes);
  }
}

const std::string kPayload = R"({"type":"update","version":"2.0.0","notes":"新版"})";

// Signs nothing itself: it pairs a payload with whatever signature bytes it is given, which lets
// the tests build mismatched or malformed pairs.
Json signed_with(const std::string& payload, const std::string& signature) {
  return {{"payload", base64(payload)}, {"signature", base64(signature)}};
}

TEST(UpdateSignedPayload, ACorrectlySignedObjectComesBackMemberForMember) {
  // The string overload signs these bytes as they stand; passing a Json would sign its dump
  // instead, which may differ in spacing or member order.
  auto result = verify_signed_payload(test::signed_payload(kPayload), test_verification_key());
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, Json::parse(kPayload));
}

TEST(UpdateSignedPayload, AnyInRangeSIsAccepted) {
  // No low-s rule: (r, n - s) is as valid as (r, s).
  std::string raw = sign_raw(kPayload);
  BIGNUM* order = BN_bin2bn(reinterpret_cast<const unsigned char*>(test::group_order_bytes().data()), 32, nullptr);
  // The raw signature is r then s, 32 bytes each, so s starts at offset 32.
  BIGNUM* s = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()) + 32, 32, nullptr);
  BIGNUM* flipped = BN_new();
  BN_sub(flipped, order, s);
  // r stays as it was, and scalar_bytes pads n - s back to 32 bytes so that the signature keeps
  // its length of 64.
  std::string other = raw.substr(0, 32) + test::scalar_bytes(flipped);
  BN_free(order);
  BN_free(s);
  BN_free(flipped);
  EXPECT_TRUE(verify_signed_payload(signed_with(kPayload, other), test_verification_key()));
}

struct RejectCase {
  const char* name;
  // A function, so that the value is built inside the loop, where the trace already names the
  // case.
  std::function<Json()> value;
  // Rows that give no key use the correct one, so their refusal has to come from the value.
  std::string key = test_verification_key();
};

TEST(UpdateSignedPayload, EveryFaultGivesNothing) {
  const std::string raw = sign_raw(kPayload);
  const std::string order = test::group_order_bytes();
  const std::string key = test_verification_key();
  // The rows mostly change one thing and keep the rest valid. The signed array, number and broken
  // JSON carry correct signatures, so they get past the signature check and must be refused for
  // their content.
  const RejectCase cases[] = {
      {"null", [] { return Json(); }},
      {"not an object", [&] { return Json::array({test::signed_payload(kPayload)}); }},
      {"no payload", [&] { return Json{{"signature", base64(raw)}}; }},
      {"payload not a text", [&] { return Json{{"payload", 5}, {"signature", base64(raw)}}; }},
      {"no signature", [&] { return Json{{"payload", base64(kPayload)}}; }},
      {"one payload byte changed",
       [&] {
         std::string changed = kPayload;
         // Turns the version into 3.0.0. The payload is still well-formed JSON, so only the
         // signature can give the change away.
         changed[changed.find("2.0.0")] = '3';
         return signed_with(changed, raw);
       }},
      {"signature of 63 bytes", [&] { return signed_with(kPayload, raw.substr(0, 63)); }},
      {"signature of 65 bytes", [&] { return signed_with(kPayload, raw + '\x01'); }},
      {"r = 0", [&] { return signed_with(kPayload, std::string(32, '\0') + raw.substr(32)); }},
      {"r = n", [&] { return signed_with(kPayload, order + raw.substr(32)); }},
      {"s = n", [&] { return signed_with(kPayload, raw.substr(0, 32) + order); }},
      {"signature with a line break",
       [&] { return Json{{"payload", base64(kPayload)}, {"signature", base64(raw) + "\n"}}; }},
      {"signed array", [] { return test::signed_payload(std::string("[1,2]")); }},
      {"signed number", [] { return test::signed_payload(std::string("42")); }},
      {"signed bytes that are not JSON", [] { return test::signed_payload(std::string("{\"a\":")); }},
      {"payload base64 without its final '='",
       [] {
         std::string payload = R"({"a":1})";  // 7 bytes: the base64 ends in "="
         Json value = test::signed_payload(payload);
         std::string text = value["payload"];
         EXPECT_EQ(text.back(), '=');
         // Seven bytes encode to 12 characters with two '=' at the end; dropping one leaves 11, no
         // longer a multiple of four. The signature still fits the bytes, so the strict decoding
         // has to refuse.
         text.pop_back();
         value["payload"] = text;
         return value;
       }},
      {"signed by another key",
       [] {
         EVP_PKEY* other = EVP_EC_gen("P-256");
         Json value = signed_with(kPayload, sign_raw(kPayload, other));
         // sign_raw frees only a key it has loaded itself, so the one passed in is released here.
         EVP_PKEY_free(other);
         return value;
       }},
      {"empty key", [] { return test::signed_payload(kPayload); }, ""},
      {"key point off the curve",
       [] { return test::signed_payload(kPayload); },
       [&] {
         std::string point = *decode_base64_strict(key);
         // The key is an uncompressed point: one form byte, 32 bytes of x and 32 of y. Index 64 is
         // the last byte of y, and changing it leaves an x and y that no longer satisfy the
         // curve's equation.
         point[64] ^= 1;
         return base64(point);
       }()},
      {"compressed-looking key",
       [] { return test::signed_payload(kPayload); },
       [&] {
         std::string point = *decode_base64_strict(key);
         // 0x02 announces a compressed point, which has 33 bytes, but all 65 are still there.
         point[0] = 0x02;
         return base64(point);
       }()},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(verify_signed_payload(c.value(), c.key));
  }
}

}  // namespace
}  // namespace glyphary
