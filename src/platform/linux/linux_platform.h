#pragma once
// The Linux backends of every platform service, owned together for the program and native-driver.
#include "platform/linux/allowing_automation_probe.h"
#include "platform/linux/desktop_file_manager.h"
#include "platform/linux/fontconfig_font_facts.h"
#include "platform/linux/fontconfig_font_manager.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/no_settings_panes.h"
#include "platform/linux/statfs_volume_info.h"
#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/x11_app_activation.h"
#include "platform/linux/x11_session.h"
#include "platform/linux/xtest_synthetic_input.h"
#include "platform/platform_services.h"
#include "platform/steady_clock.h"

namespace glyphary {

class LinuxPlatform {
 public:
  // native-driver hands in the scripted workspace its tests play; nullptr keeps the Linux one.
  explicit LinuxPlatform(Workspace* workspace = nullptr)
      : m_services{m_font_manager,
                   m_volumes,
                   workspace ? *workspace : m_workspace,
                   m_accessibility,
                   m_input,
                   m_activation,
                   m_clock,
                   m_font_facts,
                   m_automation,
                   m_settings_panes,
                   m_file_manager} {}
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  PlatformServices& services() { return m_services; }

 private:
  FontconfigFontManager m_font_manager;
  StatfsVolumeInfo m_volumes;
  LinuxWorkspace m_workspace;
  // One X connection for the tree's hit test, the input and the activation requests.
  X11Session m_x11;
  AtspiAccessibility m_accessibility{m_x11};
  XTestSyntheticInput m_input{m_x11};
  X11AppActivation m_activation{m_x11};
  SteadyClock m_clock;
  FontconfigFontFacts m_font_facts;
  AllowingAutomationProbe m_automation;
  NoSettingsPanes m_settings_panes;
  DesktopFileManager m_file_manager;
  PlatformServices m_services;
};

}  // namespace glyphary
