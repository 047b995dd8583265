/*
 * Replaces the installed bundle by two renames, old out and new in, with a copy as the fallback
 * for the second and a way back if both fail.
 */
#include "update/bundle_swap.h"

#include <system_error>

#include "platform/os_error.h"
#include "platform/utf8.h"
#include "update/bundle_commands.h"

namespace glyphary {

std::string backup_name(long pid) { return ".Glyphary-旧版-" + std::to_string(pid) + ".app"; }

std::expected<void, std::string> swap_bundle(const std::filesystem::path& new_bundle,
                                             const std::filesystem::path& running_bundle,
                                             const std::filesystem::path& backup,
                                             const std::filesystem::path& install_dir) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Must come first: a rename cannot replace a folder that has content. A failure here has changed
  // nothing.
  fs::rename(running_bundle, backup, error);
  if (error)
    return std::unexpected("没有权限替换「" + lossy_utf8(install_dir.native()) + "」里的Glyphary（" +
                           os_error_text(error.value()) + "）。可以到官网下载新版手动替换。");

  fs::rename(new_bundle, running_bundle, error);
  if (!error) return {};
  if (copy_bundle(new_bundle.native(), running_bundle.native())) return {};

  std::error_code ignored;
  // A half-made copy would block the rename that brings the backup back.
  fs::remove_all(running_bundle, ignored);
  fs::rename(backup, running_bundle, ignored);
  return std::unexpected("放入新版Glyphary失败，已恢复旧版。");
}

}  // namespace glyphary
