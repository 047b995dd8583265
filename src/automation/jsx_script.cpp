/*
 * Writes the code to a new file in the private script folder, has osascript run it, removes the
 * file and sorts the outcome into output or error text. The program's own file operations go
 * through the open folder descriptor, so they stay in that folder even if its path comes to name
 * another; osascript gets the path. The process id and the counter together keep concurrent runs
 * from sharing a file name.
 */
#include "automation/jsx_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "automation/applescript_escape.h"
#include "platform/captured_command.h"
#include "platform/fd_io.h"
#include "platform/os_error.h"
#include "platform/unique_fd.h"
#include "automation/output_text.h"
#include "platform/folders.h"
#include "platform/utf8.h"
#include "platform/private_folder.h"

namespace glyphary {

std::atomic<std::uint64_t> JSX_COUNTER{0};

namespace {

std::unexpected<std::string> os_failure(int error_number) { return std::unexpected(os_error_text(error_number)); }

// Whoever can change entries in the script folder could swap a script file between its writing
// and osascript's reading, so it lives in the program's private folder and must be private itself.
std::expected<std::pair<std::string, UniqueFd>, std::string> open_script_folder() {
  auto path = script_folder();
  if (!path) return std::unexpected(path.error());
  UniqueFd fd(::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return os_failure(errno);
  return std::pair{*path, std::move(fd)};
}

// Replaces any entry of that name by a fresh file of ours holding `code`.
std::expected<void, std::string> write_script_file(int folder, const std::string& name, const std::string& code) {
  // A missing entry is fine. One can be left over from an earlier process that had the same id.
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) return os_failure(errno);
  // O_EXCL makes this fail if an entry has appeared since the removal, so the code is never
  // written into an existing file or through a link.
  int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return os_failure(errno);
  bool written = write_all(fd, code);
  // Saved at once because close can change errno. A failing close sets the error only when the
  // write had succeeded, so the first failure is the one reported.
  int error_number = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error_number = errno;
  }
  if (written) return {};
  ::unlinkat(folder, name.c_str(), 0);
  return os_failure(error_number);
}

const char* verb_for(TargetKind kind) {
  // The final `c` is the AppleScript variable that the program's first line fills, not part of the
  // verb.
  return kind == TargetKind::InDesign ? "do script c language javascript" : "do javascript c";
}

}  // namespace

std::expected<std::string, std::string> script_folder() { return private_subdir("quillon-client"); }

std::string jsx_applescript(TargetKind kind, const std::string& script_file, const std::string& app_path) {
  return "set c to read (POSIX file \"" + applescript_escape(script_file) + "\") as «class utf8»\n"
         "with timeout of 60 seconds\n"
         "tell application \"" + applescript_escape(app_path) + "\"\n" +
         verb_for(kind) + "\n"
         "end tell\n"
         "end timeout";
}

std::expected<std::string, std::string> run_jsx_script(const TargetApp& target, const std::string& code) {
  auto opened = open_script_folder();
  if (!opened) return std::unexpected(opened.error());
  const std::string& folder_path = opened->first;
  const UniqueFd& folder = opened->second;

  const std::uint64_t n = JSX_COUNTER.fetch_add(1);
  const std::string name = "jsx-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".jsx";
  if (auto written = write_script_file(folder.get(), name, code); !written) return std::unexpected(written.error());

  auto ran = run_captured_command({"osascript", "-e", jsx_applescript(target.kind, join_path(folder_path, name), target.path)});
  ::unlinkat(folder.get(), name.c_str(), 0);
  if (!ran) return std::unexpected(ran.error());

  if (ran->status == 0) {
    std::string output = lossy_utf8(ran->out);
    // Only one line feed goes: "a\n\n" becomes "a\n", so line ends that belong to the script's own
    // result survive.
    if (output.ends_with('\n')) output.pop_back();
    return output;
  }
  std::string error = trim_white_space(lossy_utf8(ran->err));
  // jsx_failure_text compares with this bare word exactly and adds the application's name, so
  // nothing may be appended here.
  if (error.find("(-1743)") != std::string::npos) return std::unexpected("NOPERM");
  return std::unexpected(error);
}

}  // namespace glyphary
