#pragma once
// The system settings panes where the user grants this program its permissions.
#include <expected>
#include <string>

namespace glyphary {

enum class SettingsPane {
  automation,
  accessibility,
};

// Blocking pool: waits for the opener.
class SettingsPanes {
 public:
  virtual ~SettingsPanes() = default;

  // Opens the pane and waits for the opener; fails only when the opener cannot run (the system's message).
  virtual std::expected<void, std::string> open(SettingsPane pane) = 0;
};

}  // namespace glyphary
