#include "methods/read_budget.h"

namespace glyphary {

ReadBudget::Lease::~Lease() {
  if (!m_budget) return;
  {
    std::lock_guard lock(m_budget->m_mutex);
    m_budget->m_in_use -= m_bytes;
  }
  m_budget->m_room.notify_all();
}

bool ReadBudget::Lease::grow(std::uint64_t more) {
  std::lock_guard lock(m_budget->m_mutex);
  if (more > m_budget->m_capacity - m_budget->m_in_use) return false;
  m_budget->m_in_use += more;
  m_bytes += more;
  return true;
}

std::optional<ReadBudget::Lease> ReadBudget::take(std::uint64_t bytes) {
  if (bytes > m_capacity) return std::nullopt;
  std::unique_lock lock(m_mutex);
  // First come, first served: a large read is not passed over for ever by a stream of small ones.
  const std::uint64_t ticket = m_next_ticket++;
  m_room.wait(lock, [&] { return m_serving == ticket && bytes <= m_capacity - m_in_use; });
  m_in_use += bytes;
  ++m_serving;
  lock.unlock();
  m_room.notify_all();
  return Lease(this, bytes);
}

std::uint64_t ReadBudget::in_use() const {
  std::lock_guard lock(m_mutex);
  return m_in_use;
}

ReadBudget& file_read_budget() {
  static ReadBudget budget(kFileReadBudget);
  return budget;
}

}  // namespace glyphary
