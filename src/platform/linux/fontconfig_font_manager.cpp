#include "platform/linux/fontconfig_font_manager.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/folders.h"
#include "platform/os_error.h"
#include "platform/private_folder.h"
#include "platform/siphash.h"

namespace glyphary {

namespace {

FontRefusal os_refusal(int error_number) { return font_refusal(error_number, system_error_description(error_number)); }

FontRefusal own_refusal(long code, const char* description) { return font_refusal(code, description); }

std::string absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return "";
  return value;
}

std::expected<std::string, int> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::unexpected(errno);
  return std::string(resolved.get());
}

// Refuses what fontconfig cannot read as a font: a missing or unreadable file by its error number,
// anything else (a folder, a text file, a damaged font) as an unrecognised format.
FontManagerResult check_font_file(const std::string& path) {
  // O_NONBLOCK: opening a pipe must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return os_refusal(errno);
  struct stat info {};
  bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  int faces = 0;
  FcPattern* pattern =
      regular ? FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &faces) : nullptr;
  if (!pattern) return own_refusal(font_manager_code::unrecognized_format, "无法识别的字体文件");
  FcPatternDestroy(pattern);
  return {};
}

std::string session_include_text(const std::string& folder) {
  gchar* escaped = g_markup_escape_text(folder.c_str(), -1);
  std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<!-- Fonts switched on for the current login session; the folder is emptied at logout. -->\n"
      "<fontconfig>\n"
      "  <dir>" + std::string(escaped) + "</dir>\n"
      "</fontconfig>\n";
  g_free(escaped);
  return text;
}

// Writes the include unless it already names `folder`; replaced atomically, so readers never see
// half of it.
FontManagerResult ensure_session_include(const std::string& folder) {
  std::string include = session_font_include();
  if (include.empty()) return font_refusal_without_error();
  std::string wanted = session_include_text(folder);
  gchar* current = nullptr;
  gsize length = 0;
  if (g_file_get_contents(include.c_str(), &current, &length, nullptr)) {
    bool same = std::string(current, length) == wanted;
    g_free(current);
    if (same) return {};
  }
  std::string parent = include.substr(0, include.rfind('/'));
  if (g_mkdir_with_parents(parent.c_str(), 0700) != 0) return os_refusal(errno);
  std::string temporary = include + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return os_refusal(errno);
  bool written = ::write(fd, wanted.data(), wanted.size()) == static_cast<ssize_t>(wanted.size());
  int write_error = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), include.c_str()) != 0) {
    int error_number = written ? errno : write_error;
    ::unlink(temporary.c_str());
    return os_refusal(error_number);
  }
  return {};
}

// Refuses the session folder in the program's words, and takes back an include of ours that
// names it: a folder someone else made must not reach any application's font list.
FontRefusal refuse_session_folder(const std::string& folder, int error_number) {
  std::string include = session_font_include();
  gchar* current = nullptr;
  gsize length = 0;
  if (!include.empty() && g_file_get_contents(include.c_str(), &current, &length, nullptr)) {
    if (std::string(current, length) == session_include_text(folder)) ::unlink(include.c_str());
    g_free(current);
  }
  return font_refusal(error_number, "会话字体文件夹「" + folder + "」不是只属于本用户的文件夹，已拒绝使用");
}

std::optional<std::string> link_target_at(int dir, const std::string& name) {
  char buffer[PATH_MAX];
  ssize_t length = ::readlinkat(dir, name.c_str(), buffer, sizeof buffer);
  if (length < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}

// The real path when the file can be resolved, else the path as given: a file that is gone can
// still be unregistered under the name it was registered with.
std::string resolved_or_given(const std::string& path) {
  auto resolved = real_path(path);
  return resolved ? *resolved : path;
}

}  // namespace

std::string session_font_folder() {
  std::string runtime = absolute_env("XDG_RUNTIME_DIR");
  if (runtime.empty()) return "";
  return join_path(runtime, "quillon-fonts");
}

std::expected<UniqueFd, int> open_session_font_folder(bool create) {
  std::string folder = session_font_folder();
  if (folder.empty()) return std::unexpected(ENOENT);
  UniqueFd runtime(::open(folder.substr(0, folder.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!runtime) return std::unexpected(errno);
  // Another user who may write the runtime folder, without the sticky bit, could move our folder
  // aside and put theirs under its name.
  struct stat parent {};
  if (::fstat(runtime.get(), &parent) != 0) return std::unexpected(errno);
  bool owned = parent.st_uid == ::geteuid() || parent.st_uid == 0;
  if (!owned || ((parent.st_mode & 022) != 0 && (parent.st_mode & S_ISVTX) == 0)) return std::unexpected(EACCES);
  const std::string name = folder.substr(folder.rfind('/') + 1);
  return create ? open_private_folder(runtime.get(), name) : open_existing_private_folder(runtime.get(), name);
}

std::string session_font_include() {
  std::string config = absolute_env("XDG_CONFIG_HOME");
  if (config.empty()) {
    std::string home = absolute_env("HOME");
    if (home.empty()) return "";
    config = join_path(home, ".config");
  }
  return join_path(config, "fontconfig/conf.d/50-quillon-session-fonts.conf");
}

std::string session_link_name(const std::string& real_path) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(siphash13(real_path)));
  std::string base = real_path.substr(real_path.rfind('/') + 1);
  // The hash alone keeps names apart; the file's own name is kept only for people looking in.
  std::string name = std::string(hex) + "-" + base;
  return name.size() <= NAME_MAX ? name : std::string(hex);
}

FontManagerResult FontconfigFontManager::register_font(const std::string& path, FontScope scope) {
  // A C path would stop at a zero byte and name another file.
  if (path.find('\0') != std::string::npos) return os_refusal(EINVAL);
  if (auto checked = check_font_file(path); !checked) return checked;
  auto resolved = real_path(path);
  if (!resolved) return os_refusal(resolved.error());
  switch (scope) {
    case FontScope::session: return register_in_session(*resolved);
    case FontScope::process: return register_in_process(*resolved);
  }
  return font_refusal_without_error();
}

FontManagerResult FontconfigFontManager::unregister_font(const std::string& path, FontScope scope) {
  if (path.find('\0') != std::string::npos) return os_refusal(EINVAL);
  std::string resolved = resolved_or_given(path);
  switch (scope) {
    case FontScope::session: return unregister_from_session(resolved);
    case FontScope::process: return unregister_from_process(resolved);
  }
  return font_refusal_without_error();
}

FontManagerResult FontconfigFontManager::register_in_session(const std::string& real_path) {
  std::string folder = session_font_folder();
  if (folder.empty()) return font_refusal_without_error();
  // The folder is checked before the include names it: nothing is written for a folder not ours.
  auto opened = open_session_font_folder(true);
  if (!opened) {
    int error_number = opened.error();
    if (error_number == EACCES || error_number == ENOTDIR || error_number == ELOOP)
      return refuse_session_folder(folder, error_number);
    return os_refusal(error_number);
  }
  if (auto done = ensure_session_include(folder); !done) return done;
  const int dir = opened->get();
  const std::string name = session_link_name(real_path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::symlinkat(real_path.c_str(), dir, name.c_str()) == 0) return {};
    if (errno != EEXIST) return os_refusal(errno);
    if (link_target_at(dir, name) == real_path)
      return own_refusal(font_manager_code::already_registered, "字体已经注册");
    // A leftover under this name that points elsewhere: replace it.
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return os_refusal(errno);
  }
  return os_refusal(EEXIST);
}

FontManagerResult FontconfigFontManager::unregister_from_session(const std::string& real_path) {
  // Only a folder of ours can hold a registration of ours; nothing is removed from any other.
  auto opened = open_session_font_folder(false);
  if (!opened) return own_refusal(font_manager_code::not_registered, "字体没有注册");
  if (::unlinkat(opened->get(), session_link_name(real_path).c_str(), 0) == 0) return {};
  if (errno == ENOENT || errno == ENOTDIR) return own_refusal(font_manager_code::not_registered, "字体没有注册");
  return os_refusal(errno);
}

FontManagerResult FontconfigFontManager::register_in_process(const std::string& real_path) {
  std::lock_guard lock(m_process_mutex);
  if (m_process_fonts.contains(real_path))
    return own_refusal(font_manager_code::already_registered, "字体已经注册");
  if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(real_path.c_str())))
    return own_refusal(font_manager_code::unrecognized_format, "无法识别的字体文件");
  m_process_fonts.insert(real_path);
  return {};
}

FontManagerResult FontconfigFontManager::unregister_from_process(const std::string& real_path) {
  std::lock_guard lock(m_process_mutex);
  if (m_process_fonts.erase(real_path) == 0) return own_refusal(font_manager_code::not_registered, "字体没有注册");
  // fontconfig removes application fonts only all at once: clear them and add back the others.
  FcConfigAppFontClear(nullptr);
  for (const std::string& kept : m_process_fonts)
    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(kept.c_str()));
  return {};
}

}  // namespace glyphary
