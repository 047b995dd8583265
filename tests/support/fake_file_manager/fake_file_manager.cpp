// A file manager on the session bus for the tests: owns org.freedesktop.FileManager1, appends each
// URI that ShowItems names to the file given as its argument, and says "ready" once it owns the name.
#include <gio/gio.h>

#include <cstdio>
#include <string>

#include "bus_fake/serve_on_bus.h"

namespace {

constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup" direction="in"/></method>
    <method name="ShowFolders"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup" direction="in"/></method>
  </interface>
</node>)";

std::string g_record;

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer) {
  GVariantIter* uris = nullptr;
  const char* startup = nullptr;
  g_variant_get(parameters, "(as&s)", &uris, &startup);
  if (FILE* out = std::fopen(g_record.c_str(), "a")) {
    const char* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) std::fprintf(out, "%s %s\n", method, uri);
    std::fclose(out);
  }
  g_variant_iter_free(uris);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kVTable = {on_call, nullptr, nullptr, {}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake-file-manager RECORD\n");
    return 2;
  }
  g_record = argv[1];
  return glyphary::test::serve_on_bus("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kInterface, kVTable);
}
