#pragma once
// A file manager for tests: answers as it is told and records every path it was asked to show and
// every folder it was asked to open.
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_manager.h"

namespace glyphary {

class FakeFileManager final : public FileManager {
 public:
  bool show_item(const std::string& path) override;
  std::expected<void, std::string> open_folder(const std::string& folder) override;

  // Whether a file manager shows entries (one on the bus that answers), and what opening answers.
  void answer(bool shows, std::expected<void, std::string> opens = {});
  std::vector<std::string> show_requests();
  std::vector<std::string> open_requests();

 private:
  std::mutex m_mutex;
  bool m_shows = true;
  std::expected<void, std::string> m_opens;
  std::vector<std::string> m_show_requests;
  std::vector<std::string> m_open_requests;
};

}  // namespace glyphary
