#pragma once
// What the test fakes on a session bus share: one interface served at one object path under a
// well-known name, "ready" on standard output once the name is owned, and a run until SIGTERM or
// until the name is lost.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>

namespace glyphary::test {

struct BusService {
  const char* name;
  const char* path;
  GDBusInterfaceInfo* interface;
  const GDBusInterfaceVTable* vtable;
  GMainLoop* loop;
};

// Runs `interface` (the first of the node `xml`) at `path` under `name` on the session bus until
// SIGTERM or the name is lost; answers the process's exit status.
inline int serve_on_bus(const char* name, const char* path, const char* xml, const GDBusInterfaceVTable& vtable) {
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
  if (!info) return 2;
  BusService service{name, path, info->interfaces[0], &vtable, g_main_loop_new(nullptr, FALSE)};
  g_unix_signal_add(SIGTERM, +[](gpointer loop) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }, service.loop);
  g_bus_own_name(
      G_BUS_TYPE_SESSION, name, G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection* bus, const char*, gpointer data) {
        auto* service = static_cast<BusService*>(data);
        g_dbus_connection_register_object(bus, service->path, service->interface, service->vtable, nullptr, nullptr,
                                          nullptr);
      },
      +[](GDBusConnection*, const char*, gpointer) {
        std::printf("ready\n");
        std::fflush(stdout);
      },
      +[](GDBusConnection*, const char*, gpointer data) { g_main_loop_quit(static_cast<BusService*>(data)->loop); },
      &service, nullptr);
  g_main_loop_run(service.loop);
  g_main_loop_unref(service.loop);
  g_dbus_node_info_unref(info);
  return 0;
}

}  // namespace glyphary::test
