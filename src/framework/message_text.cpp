/*
 * Drops one reference and clears both fields, so releasing again does nothing.
 */
#include "framework/message_text.h"

namespace glyphary {

void release(MessageText& message) {
  if (message.bytes) g_bytes_unref(message.bytes);
  message.bytes = nullptr;
  message.text = {};
}

}  // namespace glyphary
