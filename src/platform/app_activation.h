#pragma once
// Bringing an application, or this program, to the front.
#include <cstdint>

namespace glyphary {

// Any thread; requests return without waiting for the application to come.
class AppActivation {
 public:
  virtual ~AppActivation() = default;

  // Asks the application of process `pid` to come to the front; nothing when no such application runs.
  virtual void activate(std::int32_t pid) = 0;
  // Brings this program to the front with all its windows.
  virtual void activate_self() = 0;
  // This program's own process, as the accessibility tree knows it.
  virtual std::int32_t self_pid() = 0;
};

}  // namespace glyphary
