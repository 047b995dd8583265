#pragma once
// The bytes that file reads hold in memory at once, over the whole process. A scan reads many
// files at the same time: a limit per answer alone would let hostile files multiply it.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace glyphary {

class ReadBudget {
 public:
  explicit ReadBudget(std::uint64_t capacity) : m_capacity(capacity) {}
  ReadBudget(const ReadBudget&) = delete;
  ReadBudget& operator=(const ReadBudget&) = delete;

  // A share of the budget, given back when it ends.
  class Lease {
   public:
    Lease(Lease&& other) noexcept : m_budget(other.m_budget), m_bytes(other.m_bytes) { other.m_budget = nullptr; }
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    ~Lease();
    std::uint64_t bytes() const { return m_bytes; }
    // Takes `more` bytes on top without waiting (a reader never waits while it holds a share, so
    // two readers cannot wait for each other); false when there is no room now.
    bool grow(std::uint64_t more);

   private:
    friend class ReadBudget;
    Lease(ReadBudget* budget, std::uint64_t bytes) : m_budget(budget), m_bytes(bytes) {}
    ReadBudget* m_budget;
    std::uint64_t m_bytes;
  };

  // Waits, in the order asked, until `bytes` fit beside what other reads hold. Nothing at once
  // when `bytes` alone exceed the whole budget: that wait would never end.
  std::optional<Lease> take(std::uint64_t bytes);

  std::uint64_t capacity() const { return m_capacity; }
  std::uint64_t in_use() const;

 private:
  const std::uint64_t m_capacity;
  mutable std::mutex m_mutex;
  std::condition_variable m_room;
  std::uint64_t m_in_use = 0;
  std::uint64_t m_next_ticket = 0;
  std::uint64_t m_serving = 0;
};

// What every `read` and `readText` of this process shares, their answers included until sent
// (encoded, an answer takes two to three times its bytes again). Far above what reading the fonts
// of a real library holds at once (tables of a few megabytes, a few dozen files at a time).
inline constexpr std::uint64_t kFileReadBudget = std::uint64_t(128) << 20;
ReadBudget& file_read_budget();

}  // namespace glyphary
