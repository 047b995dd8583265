#pragma once
// Stand-in for callers that hand in no file manager: nothing is shown and no folder opens.
#include "platform/file_manager.h"

namespace glyphary {

class UnavailableFileManager final : public FileManager {
 public:
  bool show_item(const std::string&) override { return false; }
  std::expected<void, std::string> open_folder(const std::string&) override {
    return std::unexpected(kNoFolderHandlerText);
  }
};

}  // namespace glyphary
