#pragma once
// The file manager of a Linux desktop: FileManager1 on the session bus shows an entry, the
// desktop's handler for folders opens a folder. Never through xdg-open, which falls back to a web
// browser for a folder when no file manager is set.
#include "platform/file_manager.h"

namespace glyphary {

class DesktopFileManager final : public FileManager {
 public:
  // Asks FileManager1 on the session bus to show the entry, connecting and asking within 2 s.
  bool show_item(const std::string& path) override;
  // Starts the handler itself from its desktop entry, so no bus is asked anything.
  std::expected<void, std::string> open_folder(const std::string& folder) override;
};

}  // namespace glyphary
