/*
 * Gives out one shared object per service, each behind its interface. PlatformServices calls these
 * functions as default member initialisers, so a field its creator leaves out is bound to the
 * object here, while a field that is given never causes its default to be built.
 */
#include "platform/platform_services.h"

#include "platform/linux/allowing_automation_probe.h"
#include "platform/linux/no_settings_panes.h"
#include "platform/linux/unavailable_accessibility.h"
#include "platform/linux/unavailable_app_activation.h"
#include "platform/linux/unavailable_file_manager.h"
#include "platform/linux/unavailable_font_facts.h"
#include "platform/linux/unavailable_synthetic_input.h"
#include "platform/steady_clock.h"

namespace glyphary {

// Function-local statics: built on first use, so no static constructor runs at load.
Accessibility& default_accessibility() {
  // The language builds the static once even if several threads make the first call. Callers only
  // borrow it and must not delete it.
  static UnavailableAccessibility service;
  return service;
}
SyntheticInput& default_synthetic_input() {
  static UnavailableSyntheticInput service;
  return service;
}
AppActivation& default_app_activation() {
  static UnavailableAppActivation service;
  return service;
}
Clock& default_clock() {
  static SteadyClock service;
  return service;
}
FontFacts& default_font_facts() {
  static UnavailableFontFacts service;
  return service;
}
AutomationProbe& default_automation_probe() {
  static AllowingAutomationProbe service;
  return service;
}
SettingsPanes& default_settings_panes() {
  static NoSettingsPanes service;
  return service;
}
FileManager& default_file_manager() {
  static UnavailableFileManager service;
  return service;
}

}  // namespace glyphary
