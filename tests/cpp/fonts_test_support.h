#pragma once
// Temporary folders and font fixtures for the font tests.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace glyphary::test {

// A real font file from the system's fonts (fonts-dejavu-core).
inline const char* system_font() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
inline const char* other_system_font() { return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"; }

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_all(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void copy_font(const std::string& from, const std::string& to) { write_all(to, read_all(from)); }

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the modification time of `path` to `seconds` + `nanoseconds`.
inline void set_mtime(const std::string& path, long seconds, long nanoseconds) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace glyphary::test
