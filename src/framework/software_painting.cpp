#include "framework/software_painting.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace glyphary {
namespace {

// The variable the web view's processes read; they inherit this process's environment.
constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

bool has_extension(Display* display, const char* name) {
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(display, name, &opcode, &event, &error);
}

}  // namespace

void prefer_cpu_painting_without_direct_rendering() {
  if (std::getenv(kCpuPainting)) return;
  Display* display = XOpenDisplay(nullptr);
  // No X display (Wayland alone, or none): the web view decides for itself.
  if (!display) return;
  const bool direct = has_extension(display, "DRI3") || has_extension(display, "DRI2");
  XCloseDisplay(display);
  if (!direct) setenv(kCpuPainting, "1", 0);
}

}  // namespace glyphary
