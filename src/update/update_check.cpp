/*
 * Asks the service for an update and turns its answer into the JSON the panel reads. A reply first
 * passes signature verification, then the payload rules, and only then are its fields copied into
 * the offer. A qualifying package is also stored as the pending update, so the offer and the
 * stored package come from the same verified payload.
 */
#include "native/args.h"
#include "update/update_check.h"

#include "config/service_address.h"
#include "update/pending_update.h"
#include "update/service_request.h"
#include "update/signed_payload.h"
#include "update/update_key.h"
#include "update/update_package.h"

namespace glyphary {
namespace {

bool is_text(const Json& value, const char* expected) { return value.is_string() && value.get<std::string>() == expected; }

// The `UpdatePayload` rules, in their order.
bool payload_holds(const Json& payload) {
  if (!is_text(member_arg(payload, "type"), "update")) return false;
  if (!is_text(member_arg(payload, "product"), "quillon-app")) return false;
  if (!is_text(member_arg(payload, "platform"), "mac")) return false;
  if (!member_arg(payload, "version").is_string()) return false;
  const Json& url = member_arg(payload, "url");
  std::optional<std::string> website = website_prefix();
  // Without a website prefix no url passes, so the payload is refused rather than taken with an
  // unchecked address.
  return url.is_string() && website && url.get_ref<const std::string&>().starts_with(*website);
}

Json no_update() { return {{"update", nullptr}}; }

}  // namespace

Json update_info_from_reply(const Json& reply) {
  std::optional<Json> payload = verify_signed_payload(member_arg(reply, "update"));
  if (!payload || !payload_holds(*payload)) return no_update();

  const Json& notes = member_arg(*payload, "notes");
  Json offer = {
      {"version", (*payload)["version"]},
      {"notes", notes.is_string() ? notes : Json("")},
      {"url", (*payload)["url"]},
  };
  const Json& package = member_arg(*payload, "package");
  // A package that does not qualify still leaves the offer standing, only without `auto` and
  // without touching the pending update. The version is already known to be a text here, because
  // payload_holds refused everything else.
  if (package_qualifies(package)) {
    offer["auto"] = true;
    set_pending_update(package, (*payload)["version"].get<std::string>());
  }
  return {{"update", std::move(offer)}};
}

Json check_for_update() { return check_for_update(update_verification_key()); }

Json check_for_update(std::string_view key) {
  // No answer could verify without the key: a build without one asks nothing and says so.
  if (key.empty()) return {{"update", nullptr}, {"disabled", true}};
  std::optional<Json> reply = post_service_request("/v1/update");
  if (!reply) return {{"update", nullptr}, {"offline", true}};
  return update_info_from_reply(*reply);
}

}  // namespace glyphary
