#pragma once
// What the program owns for its whole run: the runtime, the platform services, the asset scope,
// and, once the framework has built the window, the native context, the dispatcher and the
// edge-docking thread.
#include <memory>
#include <optional>

#include "app/setup.h"
#include "framework/app_builder.h"
#include "methods/byte_ranges_service.h"
#include "native/asset_scope.h"
#include "native/context.h"
#include "native/dispatcher.h"
#include "native/runtime.h"
#include "platform/linux/linux_platform.h"
#include "shell/edge_dock_thread.h"
#include "shell/menu_events.h"
#include "shell/window_events.h"

namespace glyphary {

class GtkShell;

class ProgramServices {
 public:
  ProgramServices() = default;
  // Test builds: `workspace` stands in for the running applications (nullptr keeps the system's).
  explicit ProgramServices(Workspace* workspace) : m_platform(workspace) {}

  AssetScope& asset_scope() { return m_scope; }
  // Reads the page's bytes path (the scan worker's font bytes) on threads of its own.
  ByteRangesService& byte_ranges() { return m_byte_ranges; }
  // Called once the framework application exists, before its event loop runs.
  void attach(GtkShell& shell);
  Dispatcher& dispatcher() { return *m_dispatcher; }

  SetupSteps setup_steps();
  bool on_window_event(WindowEvent event);
  void on_run_event(RunEvent event);

 private:
  Runtime m_runtime;
  AssetScope m_scope;
  ByteRangesService m_byte_ranges;
  LinuxPlatform m_platform;
  GtkShell* m_shell = nullptr;
  std::optional<NativeContext> m_context;
  std::unique_ptr<Dispatcher> m_dispatcher;
  MenuEvents m_menu_events;
  BackgroundPlace m_background;
  // Last, so it stops before anything it reaches goes.
  std::optional<EdgeDockThread> m_edge_dock;
};

}  // namespace glyphary
