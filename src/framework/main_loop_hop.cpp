/*
 * Gives each task to a GLib idle source as a heap object, freed by the source's destroy notify.
 */
#include "framework/main_loop_hop.h"

#include <glib.h>

namespace glyphary {
namespace {

using Task = std::move_only_function<void()>;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  // Removing the source keeps the task to one run and triggers delete_task.
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<Task*>(data); }

int glib_priority(HopPriority priority) {
  return priority == HopPriority::Reply ? G_PRIORITY_HIGH : G_PRIORITY_DEFAULT;
}

}  // namespace

void hop_to_main(HopPriority priority, std::move_only_function<void()> task) {
  g_idle_add_full(glib_priority(priority), run_task, new Task(std::move(task)), delete_task);
}

}  // namespace glyphary
