#pragma once
// One answer of the bytes path ("bytes?p=&r="): the byte ranges of one file in a binary body, or a
// refusal whose body is the error text. The framework serves it to the page, native-driver to tests.
#include <functional>
#include <memory>
#include <string>

namespace glyphary {

struct BytesAnswer {
  int status = 200;  // 200 with the parts; kBytesRefused with the error text as UTF-8
  std::string body;
  std::shared_ptr<void> share;  // the read budget's share the body holds, given back with it
};

// A read that failed: the page turns the body into the same error `read` gives.
inline constexpr int kBytesRefused = 500;

// Answers the query (what follows "bytes?") off the calling thread; `done` may run on any thread.
using BytesHandler = std::function<void(std::string query, std::function<void(BytesAnswer)> done)>;

}  // namespace glyphary
