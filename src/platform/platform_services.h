#pragma once
// The operating-system services behind the native methods, each an interface with a
// Linux backend (platform/linux) and a test double (platform/fake).
namespace glyphary {

class FontManager;
class VolumeInfo;
class Workspace;
class Accessibility;
class SyntheticInput;
class AppActivation;
class Clock;
class FontFacts;
class AutomationProbe;
class SettingsPanes;
class FileManager;

// Process-wide stand-ins for callers that hand in none: nothing to drive, no fonts, no file
// manager, the real clock.
Accessibility& default_accessibility();
SyntheticInput& default_synthetic_input();
AppActivation& default_app_activation();
Clock& default_clock();
FontFacts& default_font_facts();
AutomationProbe& default_automation_probe();
SettingsPanes& default_settings_panes();
FileManager& default_file_manager();

struct PlatformServices {
  FontManager& font_manager;
  VolumeInfo& volumes;
  Workspace& workspace;
  Accessibility& accessibility = default_accessibility();
  SyntheticInput& input = default_synthetic_input();
  AppActivation& activation = default_app_activation();
  Clock& clock = default_clock();
  FontFacts& font_facts = default_font_facts();
  AutomationProbe& automation = default_automation_probe();
  SettingsPanes& settings_panes = default_settings_panes();
  FileManager& file_manager = default_file_manager();
};

}  // namespace glyphary
