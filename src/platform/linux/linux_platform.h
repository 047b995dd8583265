#pragma once
// The Linux backends of every platform service, owned together for the program and native-driver.
#include "platform/platform_services.h"

namespace glyphary {

class LinuxPlatform {
 public:
  LinuxPlatform() = default;
  PlatformServices& services() { return m_services; }

 private:
  PlatformServices m_services;
};

}  // namespace glyphary
