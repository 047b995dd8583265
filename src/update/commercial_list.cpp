#include "update/commercial_list.h"

#include "config/service_address.h"
#include "platform/captured_command.h"
#include "platform/utf8.h"

namespace glyphary {
namespace {

// What is passed on to the page at most; a longer download is refused whole.
constexpr std::size_t kListLimit = 4'000'000;

}  // namespace

Json fetch_commercial_list() {
  const Json nothing = {{"text", nullptr}};
  std::optional<std::string> base = service_base_address();
  if (!base) return nothing;
  // "-f" turns an HTTP error status into a failed exit.
  auto ran = run_captured_command({"curl", "-sfL", "--max-time", "15", *base + "/quillon/commercial.json"}, "", kListLimit);
  if (!ran || ran->status != 0 || ran->out_overflow || !is_valid_utf8(ran->out)) return nothing;
  return {{"text", std::move(ran->out)}};
}

}  // namespace glyphary
