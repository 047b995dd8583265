#pragma once
// None of the four design applications runs on Linux, so this workspace reports no application
// at all and the target stays empty.
#include "platform/workspace.h"

namespace glyphary {

class LinuxWorkspace final : public Workspace {
 public:
  std::vector<RunningApplication> running_applications() override { return {}; }
  std::optional<RunningApplication> frontmost_application() override { return std::nullopt; }
  // The list is always empty: it never changes.
  std::optional<std::uint64_t> applications_generation() override { return 0; }
};

}  // namespace glyphary
