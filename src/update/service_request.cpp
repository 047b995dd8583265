#include "update/service_request.h"

#include "config/service_address.h"
#include "platform/captured_command.h"

namespace glyphary {
namespace {

// The most of an answer that is kept and parsed, as for the commercial-use list: an answer is a
// few hundred bytes, and an endless one must not take the process's memory at every start.
constexpr std::size_t kAnswerLimit = 4'000'000;

}  // namespace

std::optional<Json> post_service_request(const std::string& path, const Json& members) {
  std::optional<std::string> base = service_base_address();
  if (!base) return std::nullopt;

  Json body = {{"platform", "mac"}, {"product", "quillon-app"}};
  if (members.is_object())
    for (const auto& [key, value] : members.items()) body[key] = value;

  // The HTTP status is not looked at: the service's answer body decides.
  auto ran = run_captured_command({"curl", "-sS", "--max-time", "15", "-X", "POST", "-H", "Content-Type: application/json",
                                "--data-binary", "@-", *base + path},
                               body.dump(-1, ' ', false, Json::error_handler_t::replace),
                               kAnswerLimit);
  if (!ran || ran->out_overflow) return std::nullopt;

  Json reply = Json::parse(ran->out, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) return std::nullopt;
  auto ok = reply.find("ok");
  if (ok == reply.end() || !ok->is_boolean() || !ok->get<bool>()) return std::nullopt;
  return reply;
}

}  // namespace glyphary
