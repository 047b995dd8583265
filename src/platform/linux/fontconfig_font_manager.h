#pragma once
// The font manager on Linux, through fontconfig.
//
// Session scope: a symbolic link to the file in a per-login-session folder under $XDG_RUNTIME_DIR
// (gone at logout), which a fontconfig include written once under $XDG_CONFIG_HOME/fontconfig/conf.d/
// makes visible to every fontconfig application. Link names are a hash of the file's real path, so
// files of the same name in different folders do not collide. Process scope: the file is added to
// this process's fontconfig configuration as an application font.
#include <expected>
#include <mutex>
#include <set>
#include <string>

#include "platform/font_manager.h"
#include "platform/unique_fd.h"

namespace glyphary {

class FontconfigFontManager final : public FontManager {
 public:
  FontManagerResult register_font(const std::string& path, FontScope scope) override;
  FontManagerResult unregister_font(const std::string& path, FontScope scope) override;

 private:
  FontManagerResult register_in_session(const std::string& real_path);
  FontManagerResult unregister_from_session(const std::string& real_path);
  FontManagerResult register_in_process(const std::string& real_path);
  FontManagerResult unregister_from_process(const std::string& real_path);

  std::mutex m_process_mutex;
  std::set<std::string> m_process_fonts;  // guarded by m_process_mutex
};

// The session font folder: $XDG_RUNTIME_DIR + "/quillon-fonts", or "" without a usable
// $XDG_RUNTIME_DIR.
std::string session_font_folder();

// The session font folder opened (made first when `create` and missing): only a real folder of
// ours with no group or other permission bits, in a runtime folder others cannot swap it out of.
// Fails with errno (EACCES, ENOTDIR or ELOOP for a folder that is not ours).
std::expected<UniqueFd, int> open_session_font_folder(bool create);

// The include that makes the session folder visible: $XDG_CONFIG_HOME (else HOME + "/.config") +
// "/fontconfig/conf.d/50-quillon-session-fonts.conf".
std::string session_font_include();

// The name of the session folder's link to the file at `real_path`.
std::string session_link_name(const std::string& real_path);

}  // namespace glyphary
