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

// Any thread. Lets go of the text's bytes; the view is empty after.
void release(MessageText& message);

}  // namespace glyphary
