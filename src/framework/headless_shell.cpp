/*
 * Runs posted tasks in order on one thread, fed by a deque under a mutex. Events and exit requests
 * skip that queue and reach their sinks on the calling thread.
 */
#include "framework/headless_shell.h"

namespace glyphary {

HeadlessShell::HeadlessShell(EventSink on_event, ExitSink on_exit)
    : m_on_event(std::move(on_event)), m_on_exit(std::move(on_exit)), m_main([this] { main_loop(); }) {}

HeadlessShell::~HeadlessShell() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_ready.notify_all();
  // Waits for the tasks still queued, so the destructor must run on a thread other than this one.
  m_main.join();
}

void HeadlessShell::main_loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      m_ready.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
      // Stopping ends the loop only once the queue is empty, so tasks accepted earlier still run.
      if (m_tasks.empty()) return;
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    // Run without the lock, so a task may itself call post_to_main.
    task();
  }
}

bool HeadlessShell::post_to_main(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return false;
    m_tasks.push_back(std::move(task));
  }
  m_ready.notify_one();
  return true;
}

void HeadlessShell::emit_native_event(const Json& payload) {
  if (m_on_event) m_on_event(payload);
}

void HeadlessShell::request_exit(int code) {
  if (m_on_exit) m_on_exit(code);
}

void HeadlessShell::run_dialog(const DialogRequest& request, std::function<void(Json)> answer) {
  answer(request.kind == DialogRequest::Kind::Folders ? Json::array() : Json());
}

std::expected<void, std::string> HeadlessShell::replace_hotkey(const std::string& accel) {
  return m_hotkeys.replace_hotkey(accel);
}

}  // namespace glyphary
