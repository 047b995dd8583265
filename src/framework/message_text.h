#pragma once
// One page message's JSON text (or a piece of it), converted once into bytes that any thread may
// read and release.
#include <glib.h>

#include <string_view>

namespace glyphary {

struct MessageText {
  std::string_view text;
  GBytes* bytes = nullptr;
};

// The page's answer to a message that is not a command: not a command object, a malformed piece
// mark, or a piece of no message under way.
inline constexpr const char* kInvalidMessage = "invalid command message";

// Any thread. Lets go of the text's bytes; the view is empty after.
void release(MessageText& message);

}  // namespace glyphary
