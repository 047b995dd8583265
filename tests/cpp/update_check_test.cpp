// The update check's handling of an accepted service answer: the signed payload's rules, the
// package rules, and what becomes the pending update.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "scoped_env.h"
#include "update/pending_update.h"
#include "update/service_request.h"
#include "update/update_check.h"
#include "update/update_package.h"
#include "update_test_signing.h"

namespace glyphary {
namespace {

const std::string kDigest(64, 'a');

// A package that qualifies for the automatic update: an https url, 64 hexadecimal characters and a
// size that is a positive integer. It has no "parts", which is accepted too.
Json good_package() {
  return {{"url", "https://cdn.example/Glyphary-2.0.0.zip"}, {"sha256", kDigest}, {"size", 1234}};
}

// Meets every payload rule under the settings of SetUp; the tests below alter a fresh copy.
Json good_payload() {
  return {{"type", "update"},     {"product", "quillon-app"},           {"platform", "mac"},
          {"version", "2.0.0"},   {"url", "https://site.example/download"}, {"notes", "更快的扫描"},
          {"package", good_package()}};
}

// Signs whatever payload it is given, so a changed payload is turned down for its content and not
// for a bad signature.
Json reply_with(const Json& payload) { return {{"ok", true}, {"update", test::signed_payload(payload)}}; }

class UpdateCheck : public testing::Test {
 protected:
  void SetUp() override {
    // The website setting without its trailing "/": the rule must still not let a look-alike
    // host through.
    setenv("GLYPHARY_WEBSITE_URL", "https://site.example", 1);
    unsetenv("GLYPHARY_SERVICE_URL");
  }
  void TearDown() override {
    unsetenv("GLYPHARY_WEBSITE_URL");
    unsetenv("GLYPHARY_SERVICE_URL");
  }
};

TEST_F(UpdateCheck, AQualifyingOfferIsAutomaticAndBecomesThePendingUpdate) {
  Json payload = good_payload();
  payload.erase("notes");
  payload["package"]["parts"] = 1;
  payload["package"]["extra"] = "kept";
  EXPECT_EQ(update_info_from_reply(reply_with(payload)),
            (Json{{"update", {{"version", "2.0.0"}, {"notes", ""}, {"url", "https://site.example/download"}, {"auto", true}}}}));
  // update_info_from_reply also stores the pending update as a side effect. The package is kept
  // whole, unknown fields included, so it can be compared with the payload's own.
  auto pending = pending_update();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->version, "2.0.0");
  EXPECT_EQ(pending->package, payload["package"]);
}

struct PayloadCase {
  const char* name;
  std::function<void(Json&)> change;
};

TEST_F(UpdateCheck, APayloadThatBreaksARuleOffersNothing) {
  // The look-alike url starts with the entire website text, so a bare prefix test would let it in;
  // what follows the host there is "." where the good url has "/".
  const PayloadCase cases[] = {
      {"type", [](Json& p) { p["type"] = "news"; }},
      {"product", [](Json& p) { p["product"] = "other-app"; }},
      {"platform", [](Json& p) { p["platform"] = "linux"; }},
      {"no version", [](Json& p) { p.erase("version"); }},
      {"version not a text", [](Json& p) { p["version"] = 2; }},
      {"url on another site", [](Json& p) { p["url"] = "https://elsewhere.example/site.example/"; }},
      {"url on a look-alike host", [](Json& p) { p["url"] = "https://site.example.evil/download"; }},
      {"url shorter than the website", [](Json& p) { p["url"] = "https://site"; }},
      {"url not a text", [](Json& p) { p["url"] = Json::array(); }},
  };
  for (const PayloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json payload = good_payload();
    c.change(payload);
    EXPECT_EQ(update_info_from_reply(reply_with(payload)), (Json{{"update", nullptr}}));
  }
}

TEST_F(UpdateCheck, AnAnswerWithoutAValidSignatureOffersNothing) {
  Json tampered = reply_with(good_payload());
  // The added blank leaves the parsed JSON equal but changes the signed bytes, so nothing but the
  // signature check can refuse this one.
  tampered["update"]["payload"] = test::base64(good_payload().dump() + " ");
  for (const Json& reply : {Json{{"ok", true}}, Json{{"ok", true}, {"update", nullptr}}, tampered}) {
    SCOPED_TRACE(reply.dump());
    EXPECT_EQ(update_info_from_reply(reply), (Json{{"update", nullptr}}));
  }
}

TEST_F(UpdateCheck, ANonQualifyingPackageIsOfferedForManualDownloadAndKeepsTheEarlierPending) {
  Json earlier = good_payload();
  // Plants a known pending update, since that state outlives a call and the cases below must leave
  // it alone. "auto" in the answer shows that 1.9.0 did qualify.
  earlier["version"] = "1.9.0";
  ASSERT_TRUE(update_info_from_reply(reply_with(earlier))["update"].contains("auto"));

  // The payload itself stays valid here, so the offer stands and just the automatic part is lost.
  // The plain http row depends on SetUp having cleared the service address.
  const PayloadCase cases[] = {
      {"no package", [](Json& p) { p.erase("package"); }},
      {"package not an object", [](Json& p) { p["package"] = "https://cdn.example/a.zip"; }},
      {"parts 2", [](Json& p) { p["package"]["parts"] = 2; }},
      {"sha256 of 63 characters", [](Json& p) { p["package"]["sha256"] = std::string(63, 'a'); }},
      {"sha256 not hexadecimal", [](Json& p) { p["package"]["sha256"] = std::string(63, 'a') + "g"; }},
      {"size 0", [](Json& p) { p["package"]["size"] = 0; }},
      {"size negative", [](Json& p) { p["package"]["size"] = -5; }},
      {"size fractional", [](Json& p) { p["package"]["size"] = 12.5; }},
      {"size as text", [](Json& p) { p["package"]["size"] = "1234"; }},
      {"url neither https nor http", [](Json& p) { p["package"]["url"] = "ftp://cdn.example/a.zip"; }},
      {"url an option", [](Json& p) { p["package"]["url"] = "-o/etc/passwd"; }},
      {"plain http with the built-in service", [](Json& p) { p["package"]["url"] = "http://cdn.example/a.zip"; }},
  };
  for (const PayloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json payload = good_payload();
    c.change(payload);
    Json info = update_info_from_reply(reply_with(payload));
    // "auto" is left out, not set to false.
    EXPECT_EQ(info, (Json{{"update", {{"version", "2.0.0"}, {"notes", "更快的扫描"}, {"url", "https://site.example/download"}}}}));
    auto pending = pending_update();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->version, "1.9.0");
  }
}

TEST_F(UpdateCheck, NotesAreUsedOnlyWhenText) {
  Json payload = good_payload();
  payload["notes"] = Json::array({"a"});
  EXPECT_EQ(update_info_from_reply(reply_with(payload))["update"]["notes"], "");
}

TEST_F(UpdateCheck, PartsOtherThanAnUnsignedIntegerAreAccepted) {
  // The count disqualifies when it reads as an unsigned integer other than 1, like the 2 in the
  // signed payload above. The text "2", 2.0, -1 and null are not read as a count and pass.
  for (Json parts : {Json("2"), Json(2.0), Json(-1), Json(nullptr), Json(1)}) {
    SCOPED_TRACE(parts.dump());
    Json package = good_package();
    package["parts"] = parts;
    EXPECT_TRUE(package_qualifies(package));
  }
}

TEST_F(UpdateCheck, PlainHttpPackagesOnlyWhileTheServiceAddressIsOverridden) {
  const Json http = "http://127.0.0.1:8080/a.zip";
  EXPECT_TRUE(is_allowed_package_url("https://cdn.example/a.zip"));
  EXPECT_FALSE(is_allowed_package_url(http));
  EXPECT_FALSE(is_allowed_package_url(Json(5)));

  // The built-in default with an extra trailing "/" is still the default.
  setenv("GLYPHARY_SERVICE_URL", GLYPHARY_SERVICE_URL "/", 1);
  EXPECT_FALSE(is_allowed_package_url(http));

  setenv("GLYPHARY_SERVICE_URL", "http://127.0.0.1:8080", 1);
  EXPECT_TRUE(is_allowed_package_url(http));
  // The scheme is compared as written, so capitals fail even while http is allowed; the override
  // opens http and not file.
  EXPECT_FALSE(is_allowed_package_url("HTTP://127.0.0.1:8080/a.zip"));
  EXPECT_FALSE(is_allowed_package_url("file:///etc/passwd"));
}

}  // namespace
}  // namespace glyphary

namespace glyphary {
namespace {

// A build without a verification key could trust no answer, so it asks nothing: with the service
// set to a closed port, a request would have answered offline.
TEST_F(UpdateCheck, ABuildWithoutAKeyAsksNothingAndSaysItDoesNotUpdate) {
  setenv("GLYPHARY_SERVICE_URL", "http://127.0.0.1:9", 1);
  // The test programs carry the test key, so the key-less build is the empty key.
  EXPECT_EQ(check_for_update(std::string_view()), (Json{{"update", nullptr}, {"disabled", true}}));
  // Same address, but with a key the request goes out and fails: "offline" here shows that
  // "disabled" above came before any request.
  EXPECT_EQ(check_for_update(test::test_verification_key()), (Json{{"update", nullptr}, {"offline", true}}));
}

// An answer of any size would be kept and parsed at every start: past 4,000,000 bytes (the limit of
// the commercial-use list) it counts as no answer, read and dropped as it comes.
TEST(ServiceAnswer, AnAnswerPastTheLimitIsNotAccepted) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "glyphary-answer-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  const fs::path answer = root / "answer.json";
  // The service's answer comes from a file, whatever curl is asked.
  {
    // The inner block closes the file, so the script is complete on disk before it is made
    // executable and run.
    std::ofstream script(root / "curl");
    // Reading the input to its end first keeps a sender from writing into a closed pipe.
    script << "#!/bin/sh\ncat >/dev/null\nexec cat '" << answer.string() << "'\n";
  }
  ::chmod((root / "curl").c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The folder goes in front, so a lookup of curl finds this script before the real one; the old
  // entries stay because the script needs cat.
  ScopedEnv on_path("PATH", (root.string() + ":" + path).c_str());
  ScopedEnv service("GLYPHARY_SERVICE_URL", "http://127.0.0.1:9");

  const std::string head = R"({"ok":true,"pad":")", tail = R"("})";
  const std::size_t limit = 4'000'000;
  // The limit itself is accepted and one byte more is not; the last row is 67,108,864 bytes.
  const std::pair<std::size_t, bool> cases[] = {{limit, true}, {limit + 1, false}, {std::size_t(64) << 20, false}};
  for (const auto& [size, accepted] : cases) {
    SCOPED_TRACE(size);
    // The fill makes the file exactly size bytes: head is 18 and tail 2, so the limit takes
    // 3,999,980 letters. The temporary stream closes at the end of the statement, before the
    // request reads the file.
    std::ofstream(answer, std::ios::binary) << head << std::string(size - head.size() - tail.size(), 'a') << tail;
    auto reply = post_service_request("/v1/update");
    EXPECT_EQ(reply.has_value(), accepted);
    // An accepted answer has no "update" field, so nothing is offered; a refused one is reported
    // as offline, like an unreachable service.
    const Json expected = accepted ? Json{{"update", nullptr}} : Json{{"update", nullptr}, {"offline", true}};
    EXPECT_EQ(check_for_update(test::test_verification_key()), expected);
  }
  // The next check is served as ever.
  std::ofstream(answer, std::ios::binary) << R"({"ok":true,"update":null})";
  EXPECT_EQ(check_for_update(test::test_verification_key()), (Json{{"update", nullptr}}));
  fs::remove_all(root);
}

}  // namespace
}  // namespace glyphary
