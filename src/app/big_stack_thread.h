#pragma once
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace glyphary {

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it. Fails when the
// thread cannot be started or `body` ends with an exception.
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace glyphary
