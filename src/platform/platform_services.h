#pragma once
// The operating-system services behind the platform method handler, each an interface with a
// Linux backend (platform/linux) and a test double (platform/fake).
namespace glyphary {

class Workspace;

struct PlatformServices {
  Workspace& workspace;
};

}  // namespace glyphary
