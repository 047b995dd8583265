#include "methods/byte_ranges_service.h"

#include "methods/byte_ranges_path.h"

namespace glyphary {

ByteRangesService::ByteRangesService(unsigned threads) : m_pool({.threads = threads}) {}

void ByteRangesService::answer(std::string query, std::function<void(BytesAnswer)> done) {
  m_pool.post([query = std::move(query), done = std::move(done)](WorkerPool::Start start) {
    // A service that has stopped reads nothing more: the page reads that file itself.
    done(start == WorkerPool::Start::Run ? answer_byte_ranges(query) : BytesAnswer{503, {}, nullptr});
  });
}

}  // namespace glyphary
