#include "update/bundle_commands.h"

#include "platform/captured_command.h"

namespace glyphary {
namespace {

bool succeeds(const std::vector<std::string>& argv) {
  // Output is read and dropped: standard output may be the program's own channel.
  auto ran = run_captured_command(argv, "", 0);
  return ran && ran->status == 0;
}

}  // namespace

bool unpack_archive(const std::string& archive, const std::string& folder) {
  return succeeds({"unzip", "-q", archive, "-d", folder});
}

bool copy_bundle(const std::string& source, const std::string& target) {
  return succeeds({"cp", "-a", "--", source, target});
}

void clear_quarantine(const std::string&) {}

}  // namespace glyphary
