#pragma once
// The Linux backends of every platform service, owned together for the program and native-driver.
#include "platform/linux/fontconfig_font_manager.h"
#include "platform/linux/statfs_volume_info.h"
#include "platform/platform_services.h"

namespace glyphary {

class LinuxPlatform {
 public:
  LinuxPlatform() = default;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;
  PlatformServices& services() { return m_services; }

 private:
  FontconfigFontManager m_font_manager;
  StatfsVolumeInfo m_volumes;
  PlatformServices m_services{m_font_manager, m_volumes};
};

}  // namespace glyphary
