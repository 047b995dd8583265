#pragma once
// Whether the desktop's own colour-scheme setting asks applications for dark, as its settings
// portal tells it (org.freedesktop.appearance color-scheme 1). GTK 3 and its web view never read
// that setting themselves; the window needs it before its first frame.
#include <chrono>
#include <memory>

namespace glyphary {

class DesktopPrefersDark {
 public:
  // Starts asking the portal on the session bus, on a thread of its own, so the answer comes while
  // the caller goes on with its start.
  explicit DesktopPrefersDark(std::chrono::steady_clock::time_point deadline);

  // True when the portal answered "prefer dark" by the deadline. False for any other answer and
  // when there is no bus, no portal, an error or no answer by then: the question is given up, and
  // a bus that never answers holds the caller until the deadline at most.
  bool get();

 private:
  struct Asking;
  std::shared_ptr<Asking> m_asking;
  std::chrono::steady_clock::time_point m_deadline;
};

}  // namespace glyphary
