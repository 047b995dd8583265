// The CorelDRAW apply against the in-process fake: how long its pauses and polls keep CorelDRAW
// busy (virtual time) on the fast path and the full path, and what the driver's own work costs.
// Prints one JSON object; bench/coreldraw_apply.mjs runs it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "coreldraw/cdr_apply.h"
#include "platform/fake/fake_coreldraw.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_font_facts.h"
#include "platform/fake/fake_font_manager.h"
#include "platform/fake/fake_volume_info.h"
#include "platform/fake/scripted_workspace.h"
#include "platform/platform_services.h"

namespace {

using namespace glyphary;

struct Run {
  double virtual_ms;
  double cpu_us;
};

// Fast: CorelDRAW in front, already showing the family and the style. Full: CorelDRAW has to be
// activated, the inspector opened through the menu, the Chinese name garbles so both names are
// typed, and the style popup lists nothing for four tries.
Run apply_once(bool full) {
  VirtualClock clock;
  FakeDesktop desktop(clock);
  FakeFontFacts fonts({FakeFace{"Bench-Bold", "", CdrFontInfo{"Bench Sans", "基准黑体", 700, false, true}}});
  FakeFontManager font_manager;
  FakeVolumeInfo volumes;
  ScriptedWorkspace workspace("/nonexistent/workspace.json");
  PlatformServices platform{font_manager, volumes, workspace, desktop, desktop, desktop, clock, fonts};
  FakeCorelDraw corel(desktop, clock, 900,
                      FakeCdrOptions{.inspector_open = !full, .inspector_delay = std::chrono::milliseconds(1000)});
  corel.add_family({"Bench Sans", "基准黑体", true, full ? std::vector<std::string>{} : std::vector<std::string>{"粗体"}});
  CdrDriver driver(platform);
  if (full) {
    desktop.activation_delay[900] = std::chrono::milliseconds(1500);
    desktop.field_text = [](const std::string& text) { return text == "基准黑体" ? std::string("??") : text; };
  } else {
    desktop.set_frontmost(900);
    corel.font_box->attributes["AXValue"] = std::string("基准黑体");
    corel.family_field->attributes["AXValue"] = std::string("基准黑体");
    corel.popup->attributes["AXValue"] = std::string("粗体");
  }
  const auto start = std::chrono::steady_clock::now();
  auto reply = cdr_apply_font(driver, 900, "CorelDRAW", Json{{"ps", "Bench-Bold"}});
  const auto cpu = std::chrono::steady_clock::now() - start;
  if (!reply && !full) std::fprintf(stderr, "fast path failed: %s\n", reply.error().c_str());
  return {std::chrono::duration<double, std::milli>(clock.now()).count(),
          std::chrono::duration<double, std::micro>(cpu).count()};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  std::printf("{");
  for (bool full : {false, true}) {
    std::vector<double> cpu;
    double virtual_ms = 0;
    for (int i = 0; i < 201; ++i) {
      Run run = apply_once(full);
      cpu.push_back(run.cpu_us);
      virtual_ms = run.virtual_ms;
    }
    std::printf("%s\"%s\": {\"waitMs\": %.0f, \"driverMedianUs\": %.1f}", full ? ", " : "", full ? "full" : "fast",
                virtual_ms, median(cpu));
  }
  std::printf("}\n");
}
