/*
 * Picks and creates the folder by which starts of the program find each other. The private runtime
 * folder comes first; the state folder is tried only when there is none, so a failure inside the
 * runtime folder is returned and not retried elsewhere. Both ways open the parent and create the
 * child relative to that descriptor.
 */
#include "app/instance_folder.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/folders.h"
#include "platform/utf8.h"
#include "platform/os_error.h"
#include "platform/private_folder.h"

namespace glyphary {
namespace {

constexpr const char* kName = "glyphary";

std::string state_dir() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative, empty or non-UTF-8 value is ignored in favour of the home folder's default.
  if (state && state[0] == '/' && is_valid_utf8(state)) return state;
  return join_path(home_dir(), ".local/state");
}

}  // namespace

std::expected<std::string, std::string> instance_dir() {
  if (auto runtime = private_runtime_dir()) {
    UniqueFd parent(::open(runtime->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!parent) return std::unexpected(os_error_text(errno));
    if (auto folder = open_private_folder(parent.get(), kName); !folder) return std::unexpected(os_error_text(folder.error()));
    return join_path(*runtime, kName);
  }
  const std::string state = state_dir();
  if (g_mkdir_with_parents(state.c_str(), 0700) != 0) return std::unexpected(os_error_text(errno));
  UniqueFd parent(::open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return std::unexpected(os_error_text(errno));
  // The state folder is the user's own; one that others may write is no place to be found by.
  struct stat info {};
  if (::fstat(parent.get(), &info) != 0) return std::unexpected(os_error_text(errno));
  // The mask 022 is write permission for group and others: mode 0755 passes, 0775 leaves 020 and
  // fails with EACCES.
  if (info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) return std::unexpected(os_error_text(EACCES));
  if (auto folder = open_private_folder(parent.get(), kName); !folder) return std::unexpected(os_error_text(folder.error()));
  return join_path(state, kName);
}

}  // namespace glyphary
