#pragma once
// The system's list of running applications and the frontmost one, as the design-application
// target sees them. Each member is absent when the system does not report it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glyphary {

struct RunningApplication {
  std::optional<std::string> bundle_identifier;
  std::optional<std::string> bundle_path;  // absent without a bundle URL or when it has no path
  std::optional<std::string> localized_name;
  std::int32_t process_identifier = 0;
};

class Workspace {
 public:
  virtual ~Workspace() = default;

  // Any thread. Every running application, in the workspace's order.
  virtual std::vector<RunningApplication> running_applications() = 0;
  // Any thread. The application that has the keyboard focus, if the system names one.
  virtual std::optional<RunningApplication> frontmost_application() = 0;
  // Any thread. A number that changes whenever the list of running applications may have changed
  // (an application launched or ended); absent when the system cannot tell cheaply, and then every
  // caller that needs the list reads it afresh.
  virtual std::optional<std::uint64_t> applications_generation() { return std::nullopt; }
};

}  // namespace glyphary
