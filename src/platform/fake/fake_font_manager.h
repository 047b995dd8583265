#pragma once
// A font manager that keeps its registrations in memory. It reads a file's first bytes to tell a
// font from anything else, and can be told to refuse chosen paths.
#include <mutex>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/font_manager.h"

namespace glyphary {

class FakeFontManager final : public FontManager {
 public:
  FontManagerResult register_font(const std::string& path, FontScope scope) override;
  FontManagerResult unregister_font(const std::string& path, FontScope scope) override;

  // Every later call for `path` is refused with `error` (none: without an error object).
  void refuse(const std::string& path, std::optional<FontManagerError> error);

  bool is_registered(const std::string& path, FontScope scope);
  // "on <scope> <path>" / "off <scope> <path>" for each call, in order.
  std::vector<std::string> calls();

 private:
  std::mutex m_mutex;
  std::set<std::pair<FontScope, std::string>> m_registered;
  std::map<std::string, std::optional<FontManagerError>> m_refusals;
  std::vector<std::string> m_calls;
};

}  // namespace glyphary
