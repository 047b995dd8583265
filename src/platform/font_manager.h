#pragma once
// Registers font files with the platform's font manager so applications can use them without the
// files being installed or copied into a font folder.
#include <expected>
#include <optional>
#include <string>

namespace glyphary {

enum class FontScope {
  process,  // this process only
  session,  // every application of the login session, until logout
};

// The error object a refusal may carry: a code and the manager's description of it.
struct FontManagerError {
  long code = 0;
  std::string description;
};

// Codes of the manager's own errors. Failures of an operating-system call carry the error number and
// the system's description instead.
namespace font_manager_code {
inline constexpr long unrecognized_format = 103;
inline constexpr long already_registered = 105;
inline constexpr long not_registered = 201;
}  // namespace font_manager_code

// A refusal without an error object is an empty optional.
using FontManagerResult = std::expected<void, std::optional<FontManagerError>>;
using FontRefusal = std::unexpected<std::optional<FontManagerError>>;

inline FontRefusal font_refusal(long code, std::string description) {
  return FontRefusal(FontManagerError{code, std::move(description)});
}
inline FontRefusal font_refusal_without_error() { return FontRefusal(std::nullopt); }

class FontManager {
 public:
  virtual ~FontManager() = default;

  // Registering a registered file refuses with `already_registered`; unregistering a file that is
  // not registered refuses with `not_registered`. Both are safe to call from several threads.
  virtual FontManagerResult register_font(const std::string& path, FontScope scope) = 0;
  virtual FontManagerResult unregister_font(const std::string& path, FontScope scope) = 0;
};

}  // namespace glyphary
