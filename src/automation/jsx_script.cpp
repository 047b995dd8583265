#include "automation/jsx_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "automation/applescript_escape.h"
#include "platform/captured_command.h"
#include "platform/fd_io.h"
#include "platform/os_error.h"
#include "platform/unique_fd.h"
#include "automation/output_text.h"
#include "platform/folders.h"

namespace glyphary {

std::atomic<std::uint64_t> JSX_COUNTER{0};

namespace {

std::unexpected<std::string> os_failure(int error_number) { return std::unexpected(os_error_text(error_number)); }

// The script folder may sit in a temporary folder that other users share. Whoever can change
// entries in it could swap a script file between its writing and osascript's reading, so the
// folder must be a real folder of ours that no one else may write to.
std::expected<int, std::string> open_script_folder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);  // 0777 less the umask; an existing one is fine
  if (ec) return os_failure(ec.value());
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return os_failure(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
    ::close(fd);
    return os_failure(EACCES);
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) && ::fchmod(fd, info.st_mode & 07755) != 0) {
    int error_number = errno;
    ::close(fd);
    return os_failure(error_number);
  }
  return fd;
}

// Replaces any entry of that name by a fresh file of ours holding `code`.
std::expected<void, std::string> write_script_file(int folder, const std::string& name, const std::string& code) {
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) return os_failure(errno);
  int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return os_failure(errno);
  bool written = write_all(fd, code);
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
  return kind == TargetKind::InDesign ? "do script c language javascript" : "do javascript c";
}

}  // namespace

std::string script_folder() { return join_path(temp_dir(), "quillon-client"); }

std::string jsx_applescript(TargetKind kind, const std::string& script_file, const std::string& app_path) {
  return "set c to read (POSIX file \"" + applescript_escape(script_file) + "\") as «class utf8»\n"
         "with timeout of 60 seconds\n"
         "tell application \"" + applescript_escape(app_path) + "\"\n" +
         verb_for(kind) + "\n"
         "end tell\n"
         "end timeout";
}

std::expected<std::string, std::string> run_jsx_script(const TargetApp& target, const std::string& code) {
  const std::string folder_path = script_folder();
  auto opened = open_script_folder(folder_path);
  if (!opened) return std::unexpected(opened.error());
  UniqueFd folder(*opened);

  const std::uint64_t n = JSX_COUNTER.fetch_add(1);
  const std::string name = "jsx-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".jsx";
  if (auto written = write_script_file(folder.get(), name, code); !written) return std::unexpected(written.error());

  auto ran = run_captured_command({"osascript", "-e", jsx_applescript(target.kind, join_path(folder_path, name), target.path)});
  ::unlinkat(folder.get(), name.c_str(), 0);
  if (!ran) return std::unexpected(ran.error());

  if (ran->status == 0) {
    std::string output = lossy_utf8(ran->out);
    if (output.ends_with('\n')) output.pop_back();
    return output;
  }
  std::string error = trim_white_space(lossy_utf8(ran->err));
  if (error.find("(-1743)") != std::string::npos) return std::unexpected("NOPERM");
  return std::unexpected(error);
}

}  // namespace glyphary
