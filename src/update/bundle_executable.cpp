/*
 * Finds the name of the program a bundle starts. An Info.plist that names an executable settles
 * the matter, even when that name is unusable; otherwise the only runnable file directly in
 * Contents/MacOS is taken. The result is a bare file name, not a path.
 */
#include "update/bundle_executable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <system_error>

namespace glyphary {
namespace {

namespace fs = std::filesystem;

std::string unescape_xml(std::string text) {
  // The ampersand comes last: "&amp;lt;" has to become "&lt;", and decoding "&amp;" first would
  // carry it on to "<".
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities)
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::char_traits<char>::length(entity), plain);
  return text;
}

// A plain file name in Contents/MacOS, never a way out of it.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// A regular file (not a link) with an execute bit for its owner, group or others.
bool runnable(const fs::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

}  // namespace

std::optional<std::string> plist_bundle_executable(const std::string& plist) {
  static const std::regex kEntry(R"(<key>\s*CFBundleExecutable\s*</key>\s*<string>([^<]*)</string>)");
  std::smatch match;
  if (!std::regex_search(plist, match, kEntry)) return std::nullopt;
  return unescape_xml(match[1].str());
}

std::optional<std::string> bundle_executable(const fs::path& bundle) {
  const fs::path macos = bundle / "Contents" / "MacOS";
  std::ifstream in(bundle / "Contents" / "Info.plist", std::ios::binary);
  if (in) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto named = plist_bundle_executable(text)) {
      if (plain_name(*named) && runnable(macos / *named)) return named;
      // A name that is given but unusable ends the search; falling back to the folder could start
      // a file the plist did not name.
      return std::nullopt;
    }
  }
  std::optional<std::string> only;
  std::error_code error;
  // A folder that cannot be opened sets `error`, so the loop body never runs and the result is
  // empty.
  for (fs::directory_iterator entries(macos, error), end; !error && entries != end; entries.increment(error)) {
    if (!runnable(entries->path())) continue;
    if (only) return std::nullopt;  // more than one: no way to tell which one opens
    only = entries->path().filename().string();
  }
  return only;
}

}  // namespace glyphary
