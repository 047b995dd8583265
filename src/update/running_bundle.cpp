/*
 * Works out from the executable's path which bundle is running and which folder holds it, by
 * climbing parent folders; locate_running_bundle supplies the path from the /proc link.
 */
#include "update/running_bundle.h"

#include <optional>
#include <system_error>

#include "platform/os_error.h"

namespace glyphary {
namespace {

constexpr const char* kNoLocation = "找不到Glyphary程序的位置。";

// The parent folder, or nothing for the root and for a bare name.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path) {
  // The root is its own parent_path, so without this test the climb would never run out.
  if (!path.has_relative_path()) return std::nullopt;
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

}  // namespace

std::expected<RunningBundle, std::string> bundle_of_executable(const std::filesystem::path& executable_path) {
  std::optional<std::filesystem::path> bundle = executable_path;
  // /Apps/G.app/Contents/MacOS/g climbs to MacOS, Contents, then /Apps/G.app; /a/b runs out at the
  // third step and gives kNoLocation.
  for (int level = 0; level < 3 && bundle; ++level) bundle = parent_of(*bundle);
  if (!bundle) return std::unexpected(kNoLocation);
  // The comparison is exact, so ".APP" is refused.
  if (bundle->extension() != ".app") return std::unexpected("Glyphary不是从 .app 运行的，不能自动更新。");
  std::optional<std::filesystem::path> install_dir = parent_of(*bundle);
  if (!install_dir) return std::unexpected(kNoLocation);
  return RunningBundle{*bundle, *install_dir, executable_path.filename().string()};
}

std::expected<RunningBundle, std::string> locate_running_bundle() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(os_error_text(error.value()));
  return bundle_of_executable(executable);
}

}  // namespace glyphary
