/*
 * Finds an embedded asset by exact key and unpacks it in memory, and separately maps a file name's
 * extension to a MIME type.
 */
#include "config/asset_table.h"

#include <brotli/decode.h>

namespace glyphary {

std::optional<std::string> load_asset(std::string_view key) {
  for (const auto& asset : embedded_assets()) {
    if (asset.key != key) continue;
    std::string out;
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return std::nullopt;
    size_t available_in = asset.compressed.size();
    const uint8_t* next_in = asset.compressed.data();
    // This starting value only lets the loop run its first round.
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      uint8_t buffer[65536];
      size_t available_out = sizeof buffer;
      uint8_t* next_out = buffer;
      result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
      // Only the filled part of the buffer is kept: 100,000 bytes come out as 65,536 and then
      // 34,464.
      out.append(reinterpret_cast<char*>(buffer), sizeof buffer - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    // Truncated data stops the loop by asking for more input and counts as failure, like corrupt
    // data; the partial output is dropped.
    if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

std::string asset_mime_type(std::string_view path) {
  auto ends = [&](std::string_view suffix) {
    // The length is checked first, because the subtraction would wrap for a path shorter than the
    // suffix and substr would throw.
    return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
  };
  // Suffixes are case-sensitive, so ".HTML" falls through to the generic type.
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".json")) return "application/json; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".ttf")) return "font/ttf";
  if (ends(".otf")) return "font/otf";
  if (ends(".ttc") || ends(".otc")) return "font/collection";
  if (ends(".woff")) return "font/woff";
  if (ends(".woff2")) return "font/woff2";
  return "application/octet-stream";
}

}  // namespace glyphary
