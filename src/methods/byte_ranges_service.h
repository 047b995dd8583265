#pragma once
// A few threads that answer bytes-path queries (byte_ranges_path.h) in the order asked, so the
// window's thread never waits on a file.
#include <functional>
#include <string>

#include "native/bytes_answer.h"
#include "platform/worker_pool.h"

namespace glyphary {

class ByteRangesService {
 public:
  explicit ByteRangesService(unsigned threads = 4);
  // Finishes the queries already asked, then stops the threads.
  ~ByteRangesService() = default;
  ByteRangesService(const ByteRangesService&) = delete;
  ByteRangesService& operator=(const ByteRangesService&) = delete;

  // Any thread. `done` runs on one of the service's threads.
  void answer(std::string query, std::function<void(BytesAnswer)> done);

 private:
  WorkerPool m_pool;
};

}  // namespace glyphary
