#include "platform/linux/atspi_thread.h"

#include <glib.h>

namespace glyphary {
namespace {

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void release(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

AtspiThread::AtspiThread() : m_context(g_main_context_new()), m_loop(g_main_loop_new(m_context, FALSE)) {
  // The thread keeps its own references: it may outlive this object when the last release of an
  // element drops it from the owning thread itself.
  GMainContext* context = g_main_context_ref(m_context);
  GMainLoop* loop = g_main_loop_ref(m_loop);
  m_thread = std::thread([context, loop] {
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    // Releases queued after the loop stopped still run, so no AT-SPI object outlives the thread.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  });
}

AtspiThread::~AtspiThread() {
  GMainLoop* loop = m_loop;
  post([loop] { g_main_loop_quit(loop); });
  if (on_owner_thread())
    m_thread.detach();
  else
    m_thread.join();
  g_main_loop_unref(m_loop);
  g_main_context_unref(m_context);
}

void AtspiThread::post(std::function<void()> work) {
  // An idle source attached to our context always runs on the owning thread; g_main_context_invoke
  // would run the work right here whenever the context happens to be free.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_once, new std::function<void()>(std::move(work)), release);
  g_source_attach(source, m_context);
  g_source_unref(source);
}

}  // namespace glyphary
