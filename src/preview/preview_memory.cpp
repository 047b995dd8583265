#include "preview/preview_memory.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>

namespace glyphary {
namespace {

// Freed memory the allocator may keep for reuse (large blocks freed raise glibc's mmap threshold,
// so later ones stay in the heap) is handed back once this much has come back.
constexpr std::size_t kTrimAfter = std::size_t(16) << 20;

}  // namespace

bool PreviewMemory::take(std::size_t bytes) {
  std::size_t held = m_held.load(std::memory_order_relaxed);
  do {
    if (bytes > m_limit - held) {
      m_refusals.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
  } while (!m_held.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
  return true;
}

void PreviewMemory::give(std::size_t bytes) {
  m_held.fetch_sub(bytes, std::memory_order_relaxed);
  if (m_given.fetch_add(bytes, std::memory_order_relaxed) + bytes >= kTrimAfter) {
    m_given.store(0, std::memory_order_relaxed);
    malloc_trim(0);
  }
}

void* PreviewMemory::allocate(PreviewMemory& memory, std::size_t bytes) {
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) return nullptr;
  if (!memory.take(malloc_usable_size(block))) {
    std::free(block);
    return nullptr;
  }
  return block;
}

void PreviewMemory::release(PreviewMemory& memory, void* block) {
  if (!block) return;
  memory.give(malloc_usable_size(block));
  std::free(block);
}

void* PreviewMemory::reallocate(PreviewMemory& memory, void* block, std::size_t bytes) {
  if (!block) return allocate(memory, bytes);
  const std::size_t before = malloc_usable_size(block);
  // Growth is refused up front, so no block passes the limit.
  if (bytes > before && !memory.take(bytes - before)) return nullptr;
  const std::size_t counted = std::max(bytes, before);
  void* moved = std::realloc(block, bytes ? bytes : 1);
  if (!moved) {
    memory.give(counted - before);
    return nullptr;
  }
  // The allocator's rounding: a few bytes either way.
  const std::size_t after = malloc_usable_size(moved);
  if (after >= counted)
    memory.m_held.fetch_add(after - counted, std::memory_order_relaxed);
  else
    memory.give(counted - after);
  return moved;
}

}  // namespace glyphary
