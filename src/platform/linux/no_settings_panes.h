#pragma once
// Linux has no permission panes to open: opening one does nothing and succeeds.
#include "platform/settings_panes.h"

namespace glyphary {

class NoSettingsPanes final : public SettingsPanes {
 public:
  std::expected<void, std::string> open(SettingsPane) override { return {}; }
};

}  // namespace glyphary
