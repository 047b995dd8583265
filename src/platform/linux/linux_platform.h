#pragma once
// The Linux backends of every platform service, owned together for the program and native-driver.
#include "platform/linux/fontconfig_font_manager.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/statfs_volume_info.h"
#include "platform/platform_services.h"

namespace glyphary {

class LinuxPlatform {
 public:
  LinuxPlatform() : LinuxPlatform(nullptr) {}
  // native-driver hands in the scripted workspace its tests play; nullptr keeps the Linux one.
  explicit LinuxPlatform(Workspace* workspace)
      : m_services{m_font_manager, m_volumes, workspace ? *workspace : m_workspace} {}
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  PlatformServices& services() { return m_services; }

 private:
  FontconfigFontManager m_font_manager;
  StatfsVolumeInfo m_volumes;
  LinuxWorkspace m_workspace;
  PlatformServices m_services;
};

}  // namespace glyphary
