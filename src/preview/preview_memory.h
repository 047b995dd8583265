#pragma once
// What the preview renderer may hold in all, in bytes: FreeType's allocations on every drawing
// thread and the font tables HarfBuzz reads, counted against one budget, so no font folder, however
// hostile its files, takes the program's memory with it. A face that asks for more than is left
// fails to open (or shapes without the table), as a broken face does.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace glyphary {

// Real faces hold a few MiB each (the largest tables read whole are well under one); this is room
// for every face the drawing threads keep open, many times over.
inline constexpr std::size_t kPreviewMemoryBytes = std::size_t(192) << 20;

class PreviewMemory {
 public:
  explicit PreviewMemory(std::size_t limit = kPreviewMemoryBytes) : m_limit(limit) {}
  PreviewMemory(const PreviewMemory&) = delete;
  PreviewMemory& operator=(const PreviewMemory&) = delete;

  // Any thread. Counts `bytes` as held; false (nothing counted) when that would pass the limit.
  bool take(std::size_t bytes);
  // Any thread. Bytes taken earlier are no longer held; once enough has come back, the allocator
  // returns its free pages to the system.
  void give(std::size_t bytes);

  // Any thread.
  std::size_t held() const { return m_held.load(std::memory_order_relaxed); }
  std::size_t limit() const { return m_limit; }
  // How many takes were refused so far: a drawing thread tells a face that failed for want of
  // memory from a broken one by this count.
  std::uint64_t refusals() const { return m_refusals.load(std::memory_order_relaxed); }

  // malloc and free counted against a budget, for libraries that take an allocator.
  static void* allocate(PreviewMemory& memory, std::size_t bytes);
  static void release(PreviewMemory& memory, void* block);
  static void* reallocate(PreviewMemory& memory, void* block, std::size_t bytes);

 private:
  const std::size_t m_limit;
  std::atomic<std::size_t> m_held{0};
  std::atomic<std::size_t> m_given{0};  // since the last return to the system
  std::atomic<std::uint64_t> m_refusals{0};
};

}  // namespace glyphary
