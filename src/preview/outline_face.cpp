/*
 * Opens a FreeType face over a shared font file and builds the key that tells which faces may
 * share one. FreeType holds a pointer to the stream inside the OutlineFace, and the stream points
 * to the block reader, so all of them live and die together in one object that cannot be copied.
 * The key is made before opening, from the table records and a few head bytes, so a caller can
 * find a matching face without asking FreeType.
 */
#include "preview/outline_face.h"

#include FT_MULTIPLE_MASTERS_H

namespace glyphary {
namespace {

constexpr std::uint32_t kHead = 0x68656164;  // "head"

// The tables FreeType's outlines and their placement come from: faces of one file that share all
// of them (and the same head fields) draw every glyph alike.
bool outline_table(std::uint32_t tag) {
  static constexpr const char* kTags[] = {"CFF ", "CFF2", "glyf", "loca", "maxp", "hhea",
                                          "hmtx", "fvar", "gvar", "avar", "HVAR"};
  // Tags compare as big-endian numbers, so "glyf" is 0x676c7966; the space in "CFF " is part of
  // its tag.
  for (const char* t : kTags)
    if (tag == ((std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
                (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint8_t(t[3])))
      return true;
  return false;
}

unsigned long read_stream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  // For a real read FreeType expects the number of bytes delivered, not an error code.
  auto* reader = static_cast<BlockReader*>(stream->descriptor.pointer);
  if (count == 0) return offset > stream->size ? 1 : 0;  // a seek: non-zero is an error
  return reader->read(offset, buffer, count);
}

}  // namespace

OutlineFace::~OutlineFace() {
  // This runs before the members are destroyed, so FreeType still has its stream and reader while
  // it closes the face.
  if (ft) FT_Done_Face(ft);
}

std::string OutlineFace::key_for(const FontFile& file, unsigned index, const std::vector<std::int32_t>& coords) {
  std::string key = file.identity().key();
  for (const TableRecord& table : file.tables(index)) {
    if (outline_table(table.tag)) {
      // A glyf table of 90000 bytes at offset 4096 adds "|1735162214:4096:90000". Two faces match
      // here only when they point at the same bytes of the file.
      key += "|" + std::to_string(table.tag) + ":" + std::to_string(table.offset) + ":" + std::to_string(table.length);
    } else if (table.tag == kHead) {
      // Each face of a collection has a head of its own (dates, checksums); what drawing takes from
      // it is its flags, units per em and glyph-location format.
      unsigned char head[54] = {};
      file.read(table.offset, head, sizeof head);
      key += "|head:";
      // Bytes 16 and 17 are the flags, 18 and 19 the units per em, 50 and 51 the glyph-location
      // format; 1000 units an em gives "3.232.".
      for (int at : {16, 17, 18, 19, 50, 51}) key += std::to_string(head[at]) + ".";
    }
  }
  key += "@";
  for (std::int32_t c : coords) key += std::to_string(c) + ",";
  return key;
}

std::expected<std::shared_ptr<OutlineFace>, std::string> OutlineFace::open(FT_Library library, const std::shared_ptr<FontFile>& file,
                                                                           unsigned index, const std::vector<std::int32_t>& coords,
                                                                           std::string key) {
  if (!library) return std::unexpected("FreeType 无法启动");
  auto outlines = std::make_shared<OutlineFace>();
  outlines->key = std::move(key);
  outlines->file = file;
  outlines->reader = std::make_unique<BlockReader>(*file);
  outlines->stream.size = static_cast<unsigned long>(file->size());
  outlines->stream.descriptor.pointer = outlines->reader.get();
  outlines->stream.read = read_stream;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &outlines->stream;
  if (FT_Open_Face(library, &args, static_cast<FT_Long>(index), &outlines->ft) != 0) {
    // Left null so that the destructor does not close a face that never opened. The later error
    // returns rely on the destructor to close one that did.
    outlines->ft = nullptr;
    return std::unexpected("无法读取字体文件");
  }
  if (outlines->ft->num_glyphs <= 0) return std::unexpected("字体中没有字形");
  if (!FT_IS_SCALABLE(outlines->ft)) return std::unexpected("不是轮廓字体");
  if (!coords.empty()) {
    // FT_Fixed is a long, which may be wider than 32 bits, so the values are copied rather than
    // passed in place.
    std::vector<FT_Fixed> design(coords.begin(), coords.end());
    if (!FT_HAS_MULTIPLE_MASTERS(outlines->ft) ||
        FT_Set_Var_Design_Coordinates(outlines->ft, static_cast<FT_UInt>(design.size()), design.data()) != 0)
      return std::unexpected("无法设置可变字体的实例");
  }
  return outlines;
}

std::expected<void, std::string> OutlineFace::set_size(FT_F26Dot6 size) {
  if (char_size == size) return {};
  // At 72 dpi a point is a pixel, so 16 pixels is passed as 1024. char_size changes only on
  // success, so a size that failed is tried again.
  if (FT_Set_Char_Size(ft, size, size, 72, 72) != 0) return std::unexpected("无法设置字号");
  char_size = size;
  return {};
}

}  // namespace glyphary
