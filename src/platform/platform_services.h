#pragma once
// The operating-system services behind the platform method handler, each an interface with a
// Linux backend (platform/linux) and a test double (platform/fake).
namespace glyphary {

class FontManager;
class VolumeInfo;
class Workspace;

struct PlatformServices {
  FontManager& font_manager;
  VolumeInfo& volumes;
  Workspace& workspace;
};

}  // namespace glyphary
