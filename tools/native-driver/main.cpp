// native-driver: the real dispatcher and Linux backends without a window.
// Reads one JSON object per line: {"id": any, "m": text, "a": any}. Writes one line per answer, in
// the order the calls finish: {"id", "ok": true, "value"} (bytes as base64 text, the line being
// JSON) or {"id", "ok": false, "error"}, and each native event as {"event": "quillon-native",
// "payload"}. At end of input it waits for the calls still running, then exits. A line that is not
// JSON, or nests deeper than native/bounded_json.h allows, is answered {"id": null, "ok": false,
// "error": "not a JSON line"}.
// GLYPHARY_TEST_WORKSPACE names a JSON file that stands in for the running applications (the
// scripted workspace) and their permissions; the program itself never reads it. Like the program,
// it replays a pending permission marker before the target watcher starts.
// A line {"id": any, "preview": "<query>"} asks for one preview image, the query being what the
// page puts after "preview?" (f, p, t, s, r, n); it is drawn by the program's own renderer with
// the program's scope (default font folders, and the folders granted by this driver's allowDir
// calls), answered as {"id", "ok": true, "png": "<base64 of the PNG>", "w": <its width>} or
// {"id", "ok": false, "status": 400|403|404}.
// `native-driver --faces FILE...` reads no input: it prints, for each file, the faces the renderer
// finds in it as the catalogue lists them, one line {"file", "faces": [PostScript names]} (or
// {"file", "error"}), so tests can hold the renderer's rule against the font core's.
// A line {"id": any, "bytes": "<query>"} reads what the program's bytes path answers for the query
// (what follows "bytes?": p, r), with the same reading: {"id", "ok": true, "body": "<base64 of the
// body>"} or {"id", "ok": false, "status": <status>, "error": "<the text>"}.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/native_methods.h"
#include "automation/permission_marker.h"
#include "automation/target.h"
#include "framework/headless_shell.h"
#include "methods/byte_ranges_service.h"
#include "native/asset_scope.h"
#include "native/bounded_json.h"
#include "native/bytes_reply.h"
#include "native/context.h"
#include "native/dispatcher.h"
#include "native/runtime.h"
#include "platform/fake/scripted_accessibility.h"
#include "platform/fake/scripted_automation_probe.h"
#include "platform/fake/scripted_workspace.h"
#include "platform/folders.h"
#include "platform/linux/linux_platform.h"
#include "platform/unique_fd.h"
#include "preview/font_file_table.h"
#include "preview/preview_service.h"

namespace {

using glyphary::Json;

class Output {
 public:
  void line(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::lock_guard lock(m_mutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex m_mutex;
};

class Pending {
 public:
  void add() {
    std::lock_guard lock(m_mutex);
    ++m_count;
  }
  void done() {
    std::lock_guard lock(m_mutex);
    if (--m_count == 0) m_idle.notify_all();
  }
  void wait() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_count == 0; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_idle;
  long m_count = 0;
};

// The faces of each file as the renderer names them; 0 unless a file could not be read.
int print_faces(int count, char** files) {
  using namespace glyphary;
  Output out;
  FontFileTable table;
  int status = 0;
  for (int i = 0; i < count; ++i) {
    UniqueFd fd(::open(files[i], O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      out.line(Json{{"file", files[i]}, {"error", fd ? "not a regular file" : std::strerror(errno)}});
      status = 1;
      continue;
    }
    const auto file = table.adopt(std::move(fd), st, files[i]);
    out.line(Json{{"file", files[i]}, {"faces", file->faces().listed()}});
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--faces") return print_faces(argc - 2, argv + 2);
  using namespace glyphary;
  std::ios::sync_with_stdio(false);
  Output out;
  Pending pending;
  std::atomic<int> exit_code{-1};

  HeadlessShell shell([&out](const Json& payload) { out.line(Json{{"event", "quillon-native"}, {"payload", payload}}); },
                      [&exit_code](int code) { exit_code = code; });
  Runtime runtime;
  AssetScope scope;
  // Tests stand in for the running applications with a scripted workspace; the program never does.
  std::unique_ptr<ScriptedWorkspace> scripted;
  if (const char* file = std::getenv("GLYPHARY_TEST_WORKSPACE"); file && *file)
    scripted = std::make_unique<ScriptedWorkspace>(file);
  LinuxPlatform platform(scripted.get());
  // The same file scripts the permissions: the probes' statuses and, when given, the Accessibility trust.
  PlatformServices& linux_services = platform.services();
  std::unique_ptr<ScriptedAutomationProbe> scripted_probe;
  std::unique_ptr<ScriptedAccessibility> scripted_trust;
  if (scripted) {
    scripted_probe = std::make_unique<ScriptedAutomationProbe>(*scripted);
    scripted_trust = std::make_unique<ScriptedAccessibility>(*scripted, linux_services.accessibility);
  }
  const PlatformServices& services = linux_services;
  PlatformServices scripted_services{.font_manager = services.font_manager,
                                     .volumes = services.volumes,
                                     .workspace = services.workspace,
                                     .accessibility = scripted_trust ? *scripted_trust : services.accessibility,
                                     .input = services.input,
                                     .activation = services.activation,
                                     .clock = services.clock,
                                     .font_facts = services.font_facts,
                                     .automation = scripted_probe ? *scripted_probe : services.automation,
                                     .settings_panes = services.settings_panes,
                                     .file_manager = services.file_manager};
  NativeContext context{runtime, shell, scope, scripted_services};
  PreviewService previews(scope, home_dir());
  ByteRangesService byte_ranges;
  Dispatcher dispatcher(runtime, make_native_methods(context));
  // As the setup routine does: a pending permission request first, then the watcher.
  replay_permission_marker(context);
  start_target_watcher(context);

  std::string text;
  while (exit_code < 0 && std::getline(std::cin, text)) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json request = parse_bounded_json(text);
    if (request.is_discarded()) {
      out.line(Json{{"id", nullptr}, {"ok", false}, {"error", "not a JSON line"}});
      continue;
    }
    Json id = request.is_object() && request.contains("id") ? request["id"] : Json();
    pending.add();
    if (request.is_object() && request.contains("preview") && request["preview"].is_string()) {
      previews.answer(request["preview"].get<std::string>(), [&out, &pending, id](PreviewAnswer answer) {
        const auto* png = reinterpret_cast<const unsigned char*>(answer.png.data());
        if (answer.status == 200)
          out.line(Json{{"id", id}, {"ok", true}, {"png", base64_encode(png, answer.png.size())}, {"w", answer.width}});
        else
          out.line(Json{{"id", id}, {"ok", false}, {"status", answer.status}});
        pending.done();
      });
      continue;
    }
    if (request.is_object() && request.contains("bytes") && request["bytes"].is_string()) {
      byte_ranges.answer(request["bytes"].get<std::string>(), [&out, &pending, id](BytesAnswer answer) {
        if (answer.status == 200) {
          const auto* body = reinterpret_cast<const unsigned char*>(answer.body.data());
          out.line(Json{{"id", id}, {"ok", true}, {"body", base64_encode(body, answer.body.size())}});
        } else {
          out.line(Json{{"id", id}, {"ok", false}, {"status", answer.status}, {"error", answer.body}});
        }
        pending.done();
      });
      continue;
    }
    dispatcher.invoke(std::move(request), [&out, &pending, id](Reply reply) {
      if (reply)
        out.line(Json{{"id", id}, {"ok", true}, {"value", bytes_as_base64(std::move(*reply))}});
      else
        out.line(Json{{"id", id}, {"ok", false}, {"error", reply.error()}});
      pending.done();
    });
  }
  pending.wait();
  std::fflush(stdout);
  std::_Exit(exit_code < 0 ? 0 : exit_code.load());
}
