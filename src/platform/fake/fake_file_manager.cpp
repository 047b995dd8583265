/*
 * Logs each request and reads the prepared answer under one mutex, so a test may change answers
 * while other threads ask.
 */
#include "platform/fake/fake_file_manager.h"

namespace glyphary {

bool FakeFileManager::show_item(const std::string& path) {
  std::lock_guard lock(m_mutex);
  m_show_requests.push_back(path);
  return m_shows;
}

std::expected<void, std::string> FakeFileManager::open_folder(const std::string& folder) {
  std::lock_guard lock(m_mutex);
  m_open_requests.push_back(folder);
  return m_opens;
}

void FakeFileManager::answer(bool shows, std::expected<void, std::string> opens) {
  std::lock_guard lock(m_mutex);
  m_shows = shows;
  m_opens = std::move(opens);
}

// Returns a copy made under the lock, so later requests don't change what the caller holds.
std::vector<std::string> FakeFileManager::show_requests() {
  std::lock_guard lock(m_mutex);
  return m_show_requests;
}

std::vector<std::string> FakeFileManager::open_requests() {
  std::lock_guard lock(m_mutex);
  return m_open_requests;
}

}  // namespace glyphary
