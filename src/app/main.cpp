// The process entry: assembles the framework application, builds the context on a thread of its
// own, then gives the main thread to the event loop.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <variant>

#include "app/big_stack_thread.h"
#include "app/instance_folder.h"
#include "app/program_services.h"
#include "app/setup.h"
#include "app/silent_bus_start.h"
#include "app/single_instance.h"
#include "app/stored_theme.h"
#include "app/termination_cleanup.h"
#include "config/app_context.h"
#include "framework/app_builder.h"
#include "framework/gtk_shell.h"
#include "framework/software_painting.h"
#include "native/dispatcher.h"
#include "platform/desktop_prefers_dark.h"
#include "platform/folders.h"
#include "platform/private_folder.h"

#ifdef GLYPHARY_TEST_HOOKS
#include <cstdlib>

#include "platform/fake/scripted_workspace.h"
#endif

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
// The most the start waits for the desktop's colour scheme; a stuck bus costs no more than this.
constexpr std::chrono::milliseconds kColorSchemeDeadline{300};

[[noreturn]] void fatal(const std::string& description) {
  std::fprintf(stderr, "Glyphary启动失败: %s\n", description.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

int main() {
  using namespace glyphary;
  // Font reads hand megabytes back and forth; keep freed buffers in the heap instead of returning
  // them to the system, so each reply does not fault its pages in afresh.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  // Before anything reads the environment the answer may change, or starts a thread.
  start_apart_from_a_silent_bus();
  prefer_cpu_painting_without_direct_rendering();
  remove_fresh_folders_on_termination();

  // 0. One running copy: a later start shows the first one's window and ends before it has
  // written anything.
  std::optional<InstanceClaim> instance;
  if (auto dir = instance_dir()) {
    auto claimed = claim_single_instance(*dir);
    if (!claimed) fatal(claimed.error());
    if (std::holds_alternative<HandedOver>(*claimed)) std::_Exit(0);
    instance = std::move(std::get<InstanceClaim>(*claimed));
  }
  // Asked now and collected when the window is built, so the answer comes while the start goes on.
  DesktopPrefersDark desktop_dark(std::chrono::steady_clock::now() + kColorSchemeDeadline);
#ifdef GLYPHARY_TEST_HOOKS
  // Test builds only: a scripted workspace names the running applications, as native-driver's does,
  // so the Xvfb tests can drive a simulated design application from the program itself.
  std::unique_ptr<ScriptedWorkspace> scripted;
  if (const char* file = std::getenv("GLYPHARY_TEST_WORKSPACE"); file && *file)
    scripted = std::make_unique<ScriptedWorkspace>(file);
  ProgramServices services(scripted.get());
#else
  ProgramServices services;
#endif

  // 1. The builder with its default settings.
  AppBuilder builder;
  // 2. The global-shortcut service: the framework's shell holds it, with no shortcut and no handler.
  // 3. The single command "native".
  builder.invoke_handler = [&services](const std::string& command, Json payload, Done done) {
    if (command != "native") return false;
    services.dispatcher().invoke(std::move(payload), std::move(done));
    return true;
  };
  // The font bytes the page's scan worker fetches, beside the command.
  builder.bytes_handler = [&services](std::string query, std::function<void(BytesAnswer)> done) {
    services.byte_ranges().answer(std::move(query), std::move(done));
  };
  // 4. The setup routine.
  builder.setup = [&services] { return setup_app(services.setup_steps()); };
  // 5. The window-event handler.
  builder.window_event_handler = [&services](WindowEvent event) { return services.on_window_event(event); };
  // The stored theme, so the window's first frame already has the page's background.
  builder.theme = stored_theme(join_path(join_path(support_dir(), "Quillon"), "client.json"));

  // 6. The context, on a thread with an 8 MiB stack.
  std::optional<AppContext> context;
  if (auto built = run_on_thread_with_stack(kContextStackBytes, [&] { context = build_app_context(); }); !built)
    fatal(built.error());

  // The desktop's colour scheme, which the window follows whenever the theme follows the system.
  builder.desktop_prefers_dark = desktop_dark.get();

  // 7. The framework application.
  auto shell = GtkShell::build(*context, std::move(builder), services.asset_scope());
  if (!shell) fatal(shell.error());
  services.attach(**shell);
  if (instance && instance->listener)
    watch_hand_overs(instance->listener.get(), [&services] { services.on_run_event(RunEvent::Reopen); });

  // 8. The event loop, for the rest of the process's life.
  int code = (*shell)->run([&services](RunEvent event) { services.on_run_event(event); });
  std::fflush(stdout);
  remove_fresh_private_dir();
  std::_Exit(code);
}
