#pragma once
// The recent blocks of a face's file: FreeType reads a glyph's outline at a time, and reads near
// each other (one font's glyphs for one text) come from memory instead of a system call each.
#include <array>
#include <cstdint>
#include <vector>

#include "preview/font_file.h"

namespace glyphary {

class BlockReader {
 public:
  explicit BlockReader(const FontFile& file) : m_file(file) {}
  // Up to `count` bytes at `offset`: fewer at the end of the file.
  unsigned long read(unsigned long offset, unsigned char* out, unsigned long count);

 private:
  static constexpr std::size_t kBlock = 16 * 1024;
  static constexpr std::size_t kBlocks = 8;
  struct Block {
    std::uint64_t index = UINT64_MAX;
    std::uint64_t used = 0;
    std::vector<unsigned char> bytes;
  };
  const Block& load(std::uint64_t index);

  const FontFile& m_file;
  std::array<Block, kBlocks> m_blocks;
  std::uint64_t m_clock = 0;
};

}  // namespace glyphary
