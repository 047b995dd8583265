#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace glyphary {

// Where the running program lives: <bundle>/Contents/MacOS/<executable>.
struct RunningBundle {
  std::filesystem::path bundle;        // the ".app" folder
  std::filesystem::path install_dir;   // the folder that holds it
  std::string executable;              // the executable's file name, started again after an update
};

// The bundle of the executable at `executable_path`: three levels up. Fails with the texts the
// update shows when the path is too short or the folder is not an ".app" bundle.
std::expected<RunningBundle, std::string> bundle_of_executable(const std::filesystem::path& executable_path);

// The bundle of this process's own executable, as the system reports it.
std::expected<RunningBundle, std::string> locate_running_bundle();

}  // namespace glyphary
