#pragma once
// FreeType's face for drawing a face's outlines, read from its shared file through a block reader.
// The faces of a collection that share their outline tables (the regional faces of a CJK
// collection) share one, opened once: `key_for` names what they share.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "preview/block_reader.h"
#include "preview/font_file.h"

namespace glyphary {

struct OutlineFace {
  std::string key;
  std::shared_ptr<FontFile> file;
  std::unique_ptr<BlockReader> reader;
  FT_StreamRec stream{};
  FT_Face ft = nullptr;
  FT_F26Dot6 char_size = 0;  // the size set last, in 26.6 pixels

  OutlineFace() = default;
  ~OutlineFace();
  OutlineFace(const OutlineFace&) = delete;
  OutlineFace& operator=(const OutlineFace&) = delete;

  // What face `index` of `file` draws from at `coords`: faces with the same key draw alike.
  static std::string key_for(const FontFile& file, unsigned index, const std::vector<std::int32_t>& coords);
  // Face `index` of `file` at the design coordinates `coords` (none: the default), under `key`.
  // Errors are the reason the face cannot be drawn, for the log line.
  static std::expected<std::shared_ptr<OutlineFace>, std::string> open(FT_Library library, const std::shared_ptr<FontFile>& file,
                                                                       unsigned index, const std::vector<std::int32_t>& coords,
                                                                       std::string key);
  std::expected<void, std::string> set_size(FT_F26Dot6 size);
};

}  // namespace glyphary
