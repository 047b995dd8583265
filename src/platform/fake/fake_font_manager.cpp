/*
 * Keeps registrations as pairs of scope and path under one mutex. A call is logged first, then
 * checked against the chosen refusals, and only then acts on the set, so refused calls appear in
 * the log too.
 */
#include "platform/fake/fake_font_manager.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "platform/os_error.h"

namespace glyphary {

namespace {

const char* scope_name(FontScope scope) { return scope == FontScope::session ? "session" : "process"; }

// TrueType, OpenType, collections and web fonts begin with one of these tags.
FontManagerResult check_font_file(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // errno is saved at once, since later calls may overwrite it.
    int error_number = errno;
    return font_refusal(error_number, system_error_description(error_number));
  }
  std::string head(4, '\0');
  // The file test comes first, so a folder is never opened. A file shorter than four bytes fails
  // the read. The first tag needs its explicit length because it contains zero bytes.
  bool font = S_ISREG(info.st_mode) && std::ifstream(path, std::ios::binary).read(head.data(), 4) &&
              (head == std::string("\0\1\0\0", 4) || head == "OTTO" || head == "true" || head == "ttcf" ||
               head == "wOFF" || head == "wOF2");
  if (!font) return font_refusal(font_manager_code::unrecognized_format, "无法识别的字体文件");
  return {};
}

}  // namespace

FontManagerResult FakeFontManager::register_font(const std::string& path, FontScope scope) {
  std::lock_guard lock(m_mutex);
  m_calls.push_back(std::string("on ") + scope_name(scope) + " " + path);
  // Comes before the file check, so a refused path needn't exist.
  if (auto refusal = m_refusals.find(path); refusal != m_refusals.end()) return FontRefusal(refusal->second);
  if (auto checked = check_font_file(path); !checked) return checked;
  // The same path can be registered once in each scope; a repeat in one scope is refused.
  if (!m_registered.emplace(scope, path).second)
    return font_refusal(font_manager_code::already_registered, "字体已经注册");
  return {};
}

FontManagerResult FakeFontManager::unregister_font(const std::string& path, FontScope scope) {
  std::lock_guard lock(m_mutex);
  m_calls.push_back(std::string("off ") + scope_name(scope) + " " + path);
  if (auto refusal = m_refusals.find(path); refusal != m_refusals.end()) return FontRefusal(refusal->second);
  // The file isn't examined here, so a font deleted since its registration can still be taken off.
  if (m_registered.erase({scope, path}) == 0) return font_refusal(font_manager_code::not_registered, "字体没有注册");
  return {};
}

void FakeFontManager::refuse(const std::string& path, std::optional<FontManagerError> error) {
  std::lock_guard lock(m_mutex);
  m_refusals[path] = std::move(error);
}

bool FakeFontManager::is_registered(const std::string& path, FontScope scope) {
  std::lock_guard lock(m_mutex);
  return m_registered.contains({scope, path});
}

std::vector<std::string> FakeFontManager::calls() {
  std::lock_guard lock(m_mutex);
  return m_calls;
}

}  // namespace glyphary
