/*
 * Creates the work folder through mkdtemp, which replaces the trailing XXXXXX of `pattern` in
 * place, so the returned path is the final name.
 */
#include "update/update_work_dir.h"

#include <cerrno>
#include <cstdlib>

#include "platform/folders.h"
#include "platform/os_error.h"

namespace glyphary {

std::expected<std::filesystem::path, std::string> make_update_work_dir() {
  std::string pattern = join_path(temp_dir(), "quillon-client-update-XXXXXX");
  if (!::mkdtemp(pattern.data())) return std::unexpected(os_error_text(errno));
  return std::filesystem::path(pattern);
}

}  // namespace glyphary
