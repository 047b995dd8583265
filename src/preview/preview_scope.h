#pragma once
// The font files previews may be drawn from: font files (.ttf, .otf, .ttc, .otc) that are regular
// files under the default font folders or inside a folder granted through `allowDir`, judged on
// the file actually opened, as the asset protocol judges.
#include <expected>
#include <string>
#include <vector>

#include "native/asset_scope.h"

namespace glyphary {

class PreviewScope {
 public:
  // `granted`: the folders granted through `allowDir` (it only grows); `home`: the home folder
  // the default font folders are found under.
  PreviewScope(const AssetScope& granted, const std::string& home);

  // Any thread. `path` opened for reading, or why not: Forbidden outside the scope or for what
  // is not a regular font file, NotFound for a file missing inside the scope.
  std::expected<UniqueFd, Refusal> open(const std::string& path) const;

 private:
  const AssetScope& m_granted;
  AssetScope m_defaults;
};

// The default font folders of this platform, in the font core's order.
std::vector<std::string> default_font_dirs(const std::string& home);

}  // namespace glyphary
