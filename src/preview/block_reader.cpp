/*
 * Serves small reads from a few cached blocks, refilling the least recently used on a miss; larger
 * reads go straight to the file.
 */
#include "preview/block_reader.h"

#include <algorithm>

namespace glyphary {

unsigned long BlockReader::read(unsigned long offset, unsigned char* out, unsigned long count) {
  if (count > kBlock) return static_cast<unsigned long>(m_file.read(offset, out, count));
  unsigned long done = 0;
  // At most two rounds: 10 bytes at 16380 take 4 from block 0, then 6 from block 1.
  while (done < count) {
    const std::uint64_t at = offset + done;
    const Block& block = load(at / kBlock);
    const std::size_t inside = at % kBlock;
    if (inside >= block.bytes.size()) break;  // the end of the file
    const std::size_t n = std::min<std::size_t>(count - done, block.bytes.size() - inside);
    std::copy_n(block.bytes.data() + inside, n, out + done);
    done += n;
  }
  return done;
}

const BlockReader::Block& BlockReader::load(std::uint64_t index) {
  Block* oldest = &m_blocks[0];
  for (Block& block : m_blocks) {
    if (block.index == index) {
      block.used = ++m_clock;
      return block;
    }
    // Unfilled blocks have `used` 0, so they go first.
    if (block.used < oldest->used) oldest = &block;
  }
  oldest->bytes.resize(kBlock);
  // The shortened size is how `read` detects the file's end.
  oldest->bytes.resize(m_file.read(index * kBlock, oldest->bytes.data(), kBlock));
  oldest->index = index;
  oldest->used = ++m_clock;
  return *oldest;
}

}  // namespace glyphary
