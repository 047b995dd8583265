// The desktop's settings portal on the session bus for the tests: owns org.freedesktop.portal.Desktop
// and answers the appearance colour scheme given as its argument (0 no preference, 1 dark, 2 light);
// with --older it has only `Read`, as portals before `ReadOne` did, which wraps the value once more.
// Says "ready" once it owns the name.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bus_fake/serve_on_bus.h"

namespace {

constexpr const char* kRead = R"(<method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>)";
constexpr const char* kReadOne = R"(<method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>)";

guint32 g_scheme = 0;

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* args,
             GDBusMethodInvocation* invocation, gpointer) {
  const char* space = nullptr;
  const char* key = nullptr;
  g_variant_get(args, "(&s&s)", &space, &key);
  if (std::strcmp(space, "org.freedesktop.appearance") != 0 || std::strcmp(key, "color-scheme") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such setting");
    return;
  }
  GVariant* value = g_variant_new_uint32(g_scheme);
  if (std::strcmp(method, "Read") == 0) value = g_variant_new_variant(value);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

const GDBusInterfaceVTable kVTable = {on_call, nullptr, nullptr, {}};

}  // namespace

int main(int argc, char** argv) {
  const bool older = argc == 3 && std::strcmp(argv[2], "--older") == 0;
  if (argc < 2 || (argc == 3 && !older) || argc > 3) {
    std::fprintf(stderr, "usage: fake-settings-portal COLOR-SCHEME [--older]\n");
    return 2;
  }
  g_scheme = guint32(std::strtoul(argv[1], nullptr, 10));
  const std::string xml = std::string(R"(<node><interface name="org.freedesktop.portal.Settings">)") + kRead +
                          (older ? "" : kReadOne) + "</interface></node>";
  return glyphary::test::serve_on_bus("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", xml.c_str(),
                                      kVTable);
}
