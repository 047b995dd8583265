#pragma once
// The accessibility tree of other applications through AT-SPI, X11 only. libatspi runs in a worker
// process of its own ("glyphary-atspi", atspi_worker.h) with a 3 s call time-out: libatspi has one
// accessibility-bus connection per process, the one GTK's own bridge uses, and driving it from this
// process would take GTK's bridge off the main thread. Each read clears the worker's cached copy
// first, so every value read is fresh.
//
// The driver's names map as follows: the application = the desktop child with that pid;
// "AXIdentifier" → accessible id; "AXTitle" → name; "AXValue" → the Text interface's content (a
// combo box: its name, the entry shown; else the Value interface); entries → "AXTextField", menu
// items → "AXMenuItem" (under a menu bar "AXMenuBarItem"); "AXPress" → the "click", "press" or
// "activate" action; "AXFocused" → focus state / grab_focus; "AXFrontmost" → the active X window's
// process; "AXCancel" → Escape, sent only while the element's application is in front. The
// point hit test uses the X stacking order, since AT-SPI has none across applications.
// Trusted = an X display with XTest and an AT-SPI registry that answers (asked over a private bus
// connection). The worker starts only once another application is driven.
//
// Runs on: any thread.
#include <memory>
#include <mutex>

#include "platform/accessibility.h"
#include "platform/linux/x11_session.h"

namespace glyphary {

class AtspiWorkerClient;

class AtspiAccessibility final : public Accessibility {
 public:
  explicit AtspiAccessibility(X11Session& session) : m_session(session) {}
  ~AtspiAccessibility() override;

  bool trusted(bool prompt) override;
  AxRef application(std::int32_t pid) override;
  std::optional<AxValue> attribute(const AxRef& element, std::string_view name) override;
  void set_attribute(const AxRef& element, std::string_view name, const AxValue& value) override;
  void perform(const AxRef& element, std::string_view action) override;
  std::optional<std::int32_t> pid_at(double x, double y) override;
  bool can_set_text() override;
  bool set_text(const AxRef& element, const std::string& text) override;

 private:
  // The running worker, started on first use; null when there is no accessibility bus or the worker
  // cannot connect to it.
  std::shared_ptr<AtspiWorkerClient> worker();
  void press_escape_if_front(std::int32_t pid);

  X11Session& m_session;
  std::mutex m_mutex;
  std::shared_ptr<AtspiWorkerClient> m_worker;  // guarded by m_mutex
  bool m_failed = false;                        // a worker could not connect; guarded by m_mutex
};

}  // namespace glyphary
